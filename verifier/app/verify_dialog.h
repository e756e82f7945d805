// The verify dialog (VERIFYDLG): its procedure and the state it keeps
// besides its controls.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace app {

struct DialogState {
  // The user turned Append To Output File on with its own click (rather
  // than Verify One Frame turning it on).
  bool AppendChosen = false;
  // The directories of the domain lists read so far. A list entry read from
  // one carries 1 + its list's place here as item data, so that a relative
  // line is found from its list's directory, not from wherever the document
  // verified last has left the current directory.
  std::vector<std::string> ListDirectories;
  // Where proposed reports go instead of beside the documents (a full
  // directory name); empty in the dialog program. The batch command sets it.
  std::string ReportDirectory;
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

// The report proposed for the entry found at `located` (its list's
// directory and the entry): ProposedReportName of that name, or, with a
// ReportDirectory, of the directory followed by the native absolute path
// the name resolves to. Under a ReportDirectory the directories the report
// needs are made; one that cannot be made leaves the report's open to say
// why.
std::string ProposedReport(const std::string& located);

// The directory that entry `selected` of the list, whose text is `entry`,
// resolves from: its domain list's, when the entry is relative and came
// from one; otherwise empty (the name is anchored or stands on its own).
std::string EntryDirectory(win::HWND dialog, int selected, const std::string& entry);
// The entry's name as it is found from there: its domain list's directory
// joined to a relative entry, otherwise the entry itself.
std::string EntryName(win::HWND dialog, int selected, const std::string& entry);

}  // namespace app
