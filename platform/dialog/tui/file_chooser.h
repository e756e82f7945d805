// GetOpenFileName on the terminal: the toolkit's FFileDialog.
#pragma once
#include <final/final.h>

#include "platform/dialog.h"

namespace win::tui {

// Lets the user pick an existing file over `parent`, starting in the
// directory and listing the names OpenQuery gives, ignoring case. Open on
// a directory goes into it; a name that is no file gets "File not found."
// and the dialog again. Writes the file's full name into ofn->lpstrFile
// and returns TRUE; FALSE when the user cancels, and (after a box saying
// so) when the name does not fit the caller's buffer, which is then left
// as it was: a name is never cut into another one.
BOOL ChooseTerminalFile(finalcut::FWidget* parent, OPENFILENAME* ofn);

}  // namespace win::tui
