// MessageBox on the terminal: the toolkit's modal FMessageBox.
#pragma once
#include <final/final.h>

#include <string>

#include "platform/dialog.h"

namespace win::tui {

// Shows the box over `parent` and returns the button chosen: IDOK,
// IDCANCEL, IDYES, IDNO (and IDABORT, IDRETRY, IDIGNORE for those types).
// Escape answers OK in a box with only OK, Cancel where there is a Cancel
// button, and nothing in a Yes/No box, which has no close control either.
int ShowTerminalBox(finalcut::FWidget* parent, const std::string& text, const std::string& caption,
                    UINT type);

}  // namespace win::tui
