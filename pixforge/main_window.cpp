/*
 * Runs the program as a hidden window whose message loop opens the conversion dialog. Creating the
 * window posts WM_OPENCNVBOX, which waits in the queue until WinMain has read the product
 * directory and entered its loop. The dialog then runs inside MAINWNDPROC, and its end posts the
 * quit message that stops the loop and carries the exit status. The instance, the window and the
 * directory are shared through the global program, so they must be set before the loop starts.
 */
#include "pixforge/main_window.h"

#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/resources.h"
#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/window.h"

namespace pixforge {
namespace {

using namespace win;

// DialogBox returns only once the dialog has ended, so callers can treat the next statement as
// happening after it. Without a template nothing opens.
void RunConversionDialog(HWND owner) {
  if (const DialogTemplate* t = FindDialogTemplate("GraphicsCnvBox"))
    DialogBox(program.instance, *t, owner, GRAPHICSCNV);
}

void RunAboutBox(HWND owner) {
  if (const DialogTemplate* t = FindDialogTemplate("AboutBox"))
    DialogBox(program.instance, *t, owner, ABOUT);
}

}  // namespace

LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Posted, so that it is handled in the message loop, after the
      // product directory has been read.
      PostMessage(window, WM_OPENCNVBOX, wParam, lParam);
      return 0;
    case WM_OPENCNVBOX:
      RunConversionDialog(window);
      PostQuitMessage(0);  // the program ends with its dialog
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_CONVERT:
          RunConversionDialog(window);
          return 0;
        case IDM_ABOUT:
          RunAboutBox(window);
          return 0;
        case IDM_EXIT:
          // The main window is no dialog to end: Exit ends the program.
          PostQuitMessage(0);
          return 1;
        default:
          return 0;
      }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager. OK and Escape, which
// arrives as IDCANCEL, end the box alike.
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* /*commandLine*/, int /*show*/) {
  if (previous == nullptr) {
    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.lpszMenuName = GraphicsMenu().name;
    wc.lpszClassName = "GraphicsWClass";
    if (!RegisterClass(&wc)) return 0;
  }

  // Set before CreateWindow, while mainWindow can be set only after it; a WM_CREATE handler must
  // therefore use its own window argument.
  program.instance = instance;
  HWND window = CreateWindow("GraphicsWClass", "Graphics Conversion", WS_OVERLAPPEDWINDOW, 0, 0,
                             0, 0, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 0;
  program.mainWindow = window;

  // Returning from here skips the loop, so the WM_OPENCNVBOX already posted is not dispatched and
  // no dialog appears.
  switch (ReadProductDir(program.ProductDir)) {
    case ProductDirStatus::Read:
      break;
    case ProductDirStatus::Missing:
      return 0;  // silently: no product, nothing to convert with
    case ProductDirStatus::TooLong:
      MessageBox(nullptr,
                 "The product directory (appldir in section [zuva] of WIN.INI) is longer than "
                 "67 characters.",
                 "ERROR", MB_OK);
      return 1;
  }

  ShowWindow(window, SW_HIDE);  // the dialog is the program's only face
  UpdateWindow(window);

  MSG msg{};
  // GetMessage gives 0 for WM_QUIT, whose wParam is the value passed to PostQuitMessage.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace pixforge
