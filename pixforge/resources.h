// PIXFORGE's resources as data: the conversion dialog GRAPHICSCNVBOX, the
// About box ABOUTBOX, the main window's menu GRAPHICSMENU and the string
// table, with the numbers by which the procedures address them.
#pragma once
#include <span>

#include "platform/dialog.h"
#include "platform/window.h"

namespace pixforge {

// The main window's private message that opens the conversion dialog.
constexpr win::UINT WM_OPENCNVBOX = 4171;

// Menu commands of GRAPHICSMENU.
enum : int {
  IDM_ABOUT = 5027,
  IDM_CONVERT = 4173,
  IDM_EXIT = 4174,
};

// Controls of GRAPHICSCNVBOX.
enum : int {
  IDC_INPUT_G4 = 4142,
  IDC_INPUT_MAC = 4144,
  IDC_INPUT_PCX = 4145,
  IDC_INPUT_XRX = 4146,
  IDC_OUTPUT_BMP = 4127,
  IDC_OUTPUT_G4 = 4128,
  IDC_OUTPUT_IMG = 4129,
  IDC_OUTPUT_PCX = 4131,
  IDC_REDUCTION_GROUP = 4175,
  IDC_REDUCE_YES = 4168,
  IDC_REDUCE_NO = 4169,
  IDC_INPUT_FILE = 4138,
  IDC_OUTPUT_FILE = 4147,
  IDC_SELECT_INPUT = 4133,
  IDC_START_CONVERSION = 4148,
  IDC_VIEW_OUTPUT = 4176,
  IDC_REDUCTION_LABEL = 4170,
  IDC_PERCENT = 4172,
  IDC_EXIT = 4177,
};

// The string table.
enum : int {
  IDS_FILE_FILTER = 5244,
};

// Templates, looked up by name ignoring case as resource names are;
// nullptr for a name the program does not have.
const win::DialogTemplate* FindDialogTemplate(const char* name);

const win::DialogTemplate& GraphicsCnvBox();
const win::DialogTemplate& AboutBox();

using win::MenuItem;
using win::MenuPopup;
using win::MenuTemplate;
const MenuTemplate& GraphicsMenu();

// Copies string `id` into buffer (at most size - 1 characters and a NUL)
// and returns the number of characters copied; 0, with an empty buffer when
// there is room for one, when the program has no such string.
int LoadString(win::HINSTANCE instance, int id, char* buffer, int size);

}  // namespace pixforge
