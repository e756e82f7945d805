// Program entry and the hidden main window, whose message queue opens the
// verify dialog once the settings have been read.
#pragma once
#include "platform/types.h"

namespace app {

struct MainWindowState {
  win::HINSTANCE instance = nullptr;
  win::HWND window = nullptr;
};
extern MainWindowState mainWindow;

// Creation posts OpenVerifyDialog; that message and the menu's Verify
// Links command run the dialog (the first then quits); destruction quits;
// everything else is the default handling.
win::LRESULT MAINWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);

// The program's entry as Windows calls it. Only the first instance (no
// previous one) registers the window class. Returns 0 when the class or
// the window cannot be made or the settings end the program, otherwise
// the quit message's code. The front end must be installed by the caller.
int VerifierMain(win::HINSTANCE instance, win::HINSTANCE previous, const char* commandLine,
                 int show);

}  // namespace app
