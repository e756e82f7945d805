// Add IDE File, Add Domain List and Remove File: the commands that fill
// and empty the Files To Verify list.
#include "platform/dialog.h"
#include "platform/files.h"
#include "verifier/app/dialog_commands.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"
#include "verifier/support/support.h"
#include "verifier/app/verify_dialog.h"

#include <string>

namespace app {
namespace {

constexpr win::DWORD ChosenNameSize = 256;  // room for 255 characters

// Asks for an existing file whose name matches `pattern`, starting in the
// current directory. True with the full name in `name` when one was chosen.
bool ChooseExistingFile(win::HWND dialog, const char* pattern, const char* title,
                        char (&name)[ChosenNameSize]) {
  CopyChars(name, pattern, ChosenNameSize);
  win::OPENFILENAME ofn{};
  ofn.hwndOwner = dialog;
  ofn.lpstrFile = name;
  ofn.nMaxFile = ChosenNameSize;
  ofn.lpstrTitle = title;
  ofn.Flags = win::OFN_HIDEREADONLY | win::OFN_FILEMUSTEXIST;
  return win::GetOpenFileName(&ofn) != 0;
}

void AddEntry(win::HWND dialog, const char* text, win::LPARAM data = 0) {
  const win::LRESULT index = win::SendDlgItemMessage(dialog, IDC_FILELIST, win::LB_ADDSTRING, 0,
                                                     reinterpret_cast<win::LPARAM>(text));
  if (data != 0 && index >= 0)
    win::SendDlgItemMessage(dialog, IDC_FILELIST, win::LB_SETITEMDATA,
                            static_cast<win::WPARAM>(index), data);
}

// The directory part of a full name, separator included ("/docs/" of
// "/docs/a.lst"); empty when the name has none.
std::string DirectoryOf(const char* name) {
  const std::string full(name);
  const std::size_t cut = full.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}

}  // namespace

void AddIdeFile(win::HWND dialog) {
  char name[ChosenNameSize];
  if (ChooseExistingFile(dialog, "*.IDE", "Select IDE File", name)) AddEntry(dialog, name);
}

// Each line of the list becomes one entry, empty lines included; a line
// longer than the buffer comes in pieces, each its own entry.
void AddDomainList(win::HWND dialog) {
  char name[ChosenNameSize];
  if (!ChooseExistingFile(dialog, "*.LST", "Select Domain List", name)) return;
  const win::HFILE file = win::OpenFile(name, win::OF_READ);
  if (file == win::HFILE_ERROR) {
    win::MessageBox(nullptr, "Could not open domain list file", "ERROR", win::MB_OK);
    return;
  }
  dialogState.ListDirectories.push_back(DirectoryOf(name));
  const auto listPlace = static_cast<win::LPARAM>(dialogState.ListDirectories.size());
  // Read a block at a time: a list of thousands of documents would cost a
  // read a byte. Its lines are what ReadLine makes of them.
  char line[DomainLineSize];
  BlockLineReader reader(file);
  while (reader.ReadLine(line, DomainLineSize) != nullptr) {
    if (line[0] == '$') ExpandDomainLine(line);
    AddEntry(dialog, line, listPlace);
  }
  win::_lclose(file);
}

void RemoveFile(win::HWND dialog) {
  const int selected = SelectedEntry(dialog, IDC_FILELIST);
  if (selected >= 0)
    win::SendDlgItemMessage(dialog, IDC_FILELIST, win::LB_DELETESTRING,
                            static_cast<win::WPARAM>(selected), 0);
  win::EnableDlgItem(dialog, IDC_REMOVE, win::FALSE);
}

}  // namespace app
