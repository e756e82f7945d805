// GRAPHICSCNV, the procedure of the conversion dialog GRAPHICSCNVBOX, and
// the dialog state that outlives each opening of the dialog.
#pragma once
#include <string>

#include "platform/types.h"

namespace pixforge {

// Lives as long as the program: opening the dialog again keeps it.
struct DialogState {
  char InputTypeExt[5] = "";  // the input type chosen last: ".MAC" or ".PCX"
  std::string OutputStem;     // the chosen file's path before its first '.'
  std::string ChosenFileExt;  // the rest of it, compared with InputTypeExt
  char CustomFilter[256] = "";  // handed to the Open dialog each time
  bool converting = false;    // a conversion is under way in RunConversion
};
extern DialogState dialogState;

win::BOOL GRAPHICSCNV(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                      win::LPARAM lParam);

// Select Input File: the Open dialog, the "No file was selected" reset and
// the check of the chosen file's extension.
void SelectInputFile(win::HWND dialog);

}  // namespace pixforge
