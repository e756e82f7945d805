// The verify dialog's commands, one routine each, as DLGPROCVERIFY
// dispatches them. Each reads and changes the dialog only through the
// Dlg* calls.
#pragma once
#include <string>

#include "platform/types.h"

namespace app {

// list_commands.cpp
void AddIdeFile(win::HWND dialog);
void AddDomainList(win::HWND dialog);
void RemoveFile(win::HWND dialog);

// launch_commands.cpp: the editor is run on the terminal and waited for;
// the authoring program and the help are started and left alone.
void ViewOutputFile(win::HWND dialog);
void EditIdeFile(win::HWND dialog);
void GotoAuthor(win::HWND dialog);
void ShowHelp(win::HWND dialog);
// Forgets the file last given to the editor (app::ResetState).
void ResetLaunchState();

// WIN.INI key (in [ZUVA]) of the user number and its default.
inline constexpr const char* UserIdKey = "XrefUserId";
inline constexpr const char* DefaultUserId = "00001";

// "-userid" followed by the five-digit user number the authoring program
// is opened under. A setting of one to five digits is padded with zeros;
// anything else gives the default.
std::string UserOption();

}  // namespace app
