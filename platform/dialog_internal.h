// What the pieces of the dialog model share: the one front end and the
// calls that reach the procedure and the front end.
#pragma once
#include "dialog.h"

namespace win::detail {

struct DialogModule {
  FrontEnd* frontEnd = nullptr;
};
extern DialogModule dialogModule;

// Tells the front end (if any) that a control of a running dialog changed.
void NotifyControlChanged(HWND dialog, int id);

// Sends WM_COMMAND (id, code) to the dialog's procedure.
void SendCommand(HWND dialog, int id, WORD code);

// Index of the control in dialog->controls, -1 when none has that number.
int ControlIndex(HWND dialog, int id);

bool IsRadio(ControlKind kind);
bool IsCheckOrRadio(ControlKind kind);

}  // namespace win::detail
