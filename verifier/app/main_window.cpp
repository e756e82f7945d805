#include "verifier/app/main_window.h"

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/window.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"
#include "verifier/app/verify_dialog.h"

namespace app {

MainWindowState mainWindow;

namespace {

void RunVerifyDialog(win::HWND window) {
  win::DialogBox(mainWindow.instance, VerifyDialogTemplate, window, DLGPROCVERIFY);
}

}  // namespace

win::LRESULT MAINWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam) {
  switch (message) {
    case win::WM_CREATE:
      // Waits in the queue until the loop runs, i.e. after the settings.
      win::PostMessage(window, OpenVerifyDialog, wParam, lParam);
      return 0;
    case OpenVerifyDialog:
      RunVerifyDialog(window);
      win::PostQuitMessage(0);
      return 0;
    case win::WM_COMMAND:
      if (win::LOWORD(wParam) != IDM_VERIFYLINKS) break;
      RunVerifyDialog(window);
      return 0;
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return win::DefWindowProc(window, message, wParam, lParam);
}

int VerifierMain(win::HINSTANCE instance, win::HINSTANCE previous, const char* /*commandLine*/,
                 int /*show*/) {
  mainWindow.instance = instance;
  if (previous == nullptr) {
    win::WNDCLASS wc{};
    wc.style = MainWindow.classStyle;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.lpszMenuName = MainWindow.menuName;
    wc.lpszClassName = MainWindow.className;
    if (!win::RegisterClass(&wc)) return 0;
  }
  mainWindow.window = win::CreateWindow(MainWindow.className, MainWindow.title, MainWindow.style,
                                        MainWindow.x, MainWindow.y, MainWindow.width,
                                        MainWindow.height, nullptr, nullptr, instance, nullptr);
  if (mainWindow.window == nullptr) return 0;
  win::ShowWindow(mainWindow.window, win::SW_HIDE);
  win::UpdateWindow(mainWindow.window);

  if (!LoadSettings()) return 0;

  win::MSG msg{};
  while (win::GetMessage(&msg, nullptr, 0, 0)) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace app
