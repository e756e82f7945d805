// The verify dialog (VERIFYDLG): its procedure and the state it keeps
// besides its controls.
#pragma once
#include <string>

#include "platform/types.h"

namespace app {

struct DialogState {
  // The user turned Append To Output File on with its own click (rather
  // than Verify One Frame turning it on).
  bool AppendChosen = false;
};
extern DialogState dialogState;

// Initialization and the commands; everything else goes to the default
// dialog handling (FALSE). Cancel (Escape, Close) and unknown commands are
// ignored, so the dialog ends only through Exit or a failed initialization.
win::BOOL DLGPROCVERIFY(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                        win::LPARAM lParam);

// The report name the dialog proposes for a list entry: the text up to its
// extension (a dot in a directory name stays) followed by ".LNK".
std::string ProposedReportName(const std::string& entry);

}  // namespace app
