// The hidden main window of class GraphicsWClass, its procedure
// MAINWNDPROC, the About box procedure ABOUT, and the program entry.
#pragma once
#include "platform/types.h"

namespace pixforge {

win::LRESULT MAINWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);

win::BOOL ABOUT(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The program entry: registers the class (first copy only), creates the
// hidden main window, reads the product directory and runs the message
// loop, in which the main window opens the conversion dialog. Returns the
// program's exit status: 0 when the dialog has ended, and 0 at once,
// showing nothing, when the class or the window cannot be made or WIN.INI
// names no product directory. A product directory too long for its buffer
// is reported in an "ERROR" box and gives 1.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, const char* commandLine, int show);

}  // namespace pixforge
