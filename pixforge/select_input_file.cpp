#include <cstring>
#include <string>
#include <string_view>

#include "pixforge/chosen_path.h"
#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/resources.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace pixforge {
namespace {

using namespace win;

constexpr int kBufferSize = 256;
// OFN_SHOWHELP: the Open dialog offers a Help button, which nothing answers.
constexpr DWORD kOfnShowHelp = 0x0010;
constexpr DWORD kOpenFlags = kOfnShowHelp | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

constexpr const char* kExtensionWarning =
    "The file type extension chosen from the groupbox and the file type of the  selected file "
    "does not match.  This could  cause errors in the conversion process.   Reselect the file "
    "type and file.";

// The filter list from string `IDS_FILE_FILTER`: its last character
// separates the entries and becomes the NULs between them. Returns false
// when the string cannot be loaded.
bool LoadFilter(char (&filter)[kBufferSize]) {
  const int n = LoadString(program.instance, IDS_FILE_FILTER, filter, kBufferSize);
  if (n == 0) return false;
  const char separator = filter[n - 1];
  for (int i = 0; i < n; ++i)
    if (filter[i] == separator) filter[i] = '\0';
  return true;
}

// The filter pair that lists the chosen input type's files ("*.mac" for
// .MAC), counted from 1; 0 (the list's first pair) before a type is
// chosen. The Open dialog starts on it, as the user has just said what
// kind of picture to look for.
DWORD InputTypeFilterIndex(const char* filter) {
  std::string wanted = "*";
  for (const char* c = dialogState.InputTypeExt; *c != '\0'; ++c)
    wanted += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  if (wanted == "*") return 0;
  DWORD index = 1;
  for (const char* p = filter; *p != '\0'; ++index) {
    const char* pattern = p + std::strlen(p) + 1;
    if (*pattern == '\0') break;
    std::string_view text(pattern);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text == wanted) return index;
    p = pattern + std::strlen(pattern) + 1;
  }
  return 0;
}

// A cancelled choice forgets the file and the type buttons, but keeps the
// .PCX output with its reduction settings and the remembered types.
void ForgetChoice(HWND dialog) {
  MessageBox(dialog, "No file was selected", "", MB_OK);
  for (int id : {IDC_INPUT_G4, IDC_INPUT_MAC, IDC_INPUT_PCX, IDC_OUTPUT_BMP, IDC_OUTPUT_G4,
                 IDC_OUTPUT_IMG})
    CheckDlgButton(dialog, id, 0);
  SetDlgItemText(dialog, IDC_INPUT_FILE, "");
  SetDlgItemText(dialog, IDC_OUTPUT_FILE, "");
}

}  // namespace

// Windows opens this dialog in its system directory; here the directory
// the user started the program from takes that place.
void SelectInputFile(HWND dialog) {
  const std::string initialDir = CurrentDirectory();
  char file[kBufferSize] = "";
  char filter[kBufferSize];
  if (!LoadFilter(filter)) return;

  OPENFILENAME ofn{};
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter;
  ofn.lpstrCustomFilter = dialogState.CustomFilter;
  ofn.nMaxCustFilter = sizeof dialogState.CustomFilter;
  ofn.nFilterIndex = InputTypeFilterIndex(filter);
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = initialDir.c_str();
  ofn.lpstrTitle = nullptr;
  ofn.Flags = kOpenFlags;
  if (!GetOpenFileName(&ofn)) {
    ForgetChoice(dialog);
    return;
  }

  SetDlgItemText(dialog, IDC_INPUT_FILE, file);
  ChosenPath chosen = SplitChosenPath(file);
  dialogState.OutputStem = std::move(chosen.stem);
  dialogState.ChosenFileExt = std::move(chosen.ext);
  // Case counts: a .pcx file with .PCX input is warned about too.
  if (std::strcmp(dialogState.InputTypeExt, dialogState.ChosenFileExt.c_str()) != 0)
    MessageBox(dialog, kExtensionWarning, "WARNING", MB_OK);
}

}  // namespace pixforge
