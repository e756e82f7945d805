// The hidden main window: classes, windows and one message queue. There is
// no screen behind it; the queue is the only source of messages.
#include "platform/window.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/ini.h"

namespace win {
namespace {

struct WindowClass {
  std::string name;
  WNDPROC proc;
};

// A main window. `window` comes first only so that its address is the
// handle; the dialog model's fields in it stay unused.
struct MainWindow {
  Window window;
  WNDPROC proc = nullptr;
  bool alive = true;
};

struct WindowState {
  std::vector<WindowClass> classes;
  // Destroyed windows stay here, dead, so that a handle never dangles.
  std::vector<std::unique_ptr<MainWindow>> windows;
  std::deque<MSG> queue;
};
WindowState state;

const WindowClass* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (const WindowClass& c : state.classes) {
    if (ini::EqualsIgnoreCase(c.name, name)) return &c;
  }
  return nullptr;
}

// The live main window behind a handle, or nullptr.
MainWindow* Live(HWND window) {
  if (window == nullptr) return nullptr;
  for (const auto& w : state.windows) {
    if (&w->window == window) return w->alive ? w.get() : nullptr;
  }
  return nullptr;
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (m.message == WM_QUIT) return true;
  if (window != nullptr && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

}  // namespace

BOOL RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == '\0' ||
      wc->lpfnWndProc == nullptr || FindClass(wc->lpszClassName) != nullptr) {
    return FALSE;
  }
  state.classes.push_back(WindowClass{wc->lpszClassName, wc->lpfnWndProc});
  return TRUE;
}

HWND CreateWindow(const char* className, const char* title, unsigned style, int x, int y,
                  int width, int height, HWND parent, void* menu, HINSTANCE instance,
                  void* param) {
  const WindowClass* cls = FindClass(className);
  if (cls == nullptr) return nullptr;
  auto record = std::make_unique<MainWindow>();
  record->window.isDialog = false;
  record->proc = cls->proc;
  MainWindow* w = record.get();
  state.windows.push_back(std::move(record));

  CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, style, title, className};
  LRESULT r = w->proc(&w->window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  if (r == -1) {
    DestroyWindow(&w->window);
    return nullptr;
  }
  return &w->window;
}

BOOL ShowWindow(HWND, int) { return TRUE; }

BOOL UpdateWindow(HWND) { return TRUE; }

BOOL DestroyWindow(HWND window) {
  MainWindow* w = Live(window);
  if (w == nullptr) return FALSE;
  w->proc(window, WM_DESTROY, 0, 0);
  w->alive = false;
  // Messages for a window that is gone would reach nobody; drop them.
  // The quit message has no window and stays.
  std::erase_if(state.queue, [window](const MSG& m) { return m.hwnd == window; });
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    MSG m = *it;
    state.queue.erase(it);
    if (msg != nullptr) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
  }
  if (msg != nullptr) *msg = MSG{nullptr, WM_QUIT, 0, 0};
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window that does not exist cannot receive anything; no window at all
  // is a message for the loop itself.
  if (window != nullptr && Live(window) == nullptr) return FALSE;
  state.queue.push_back(MSG{window, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  state.queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MainWindow* w = Live(window);
  if (w == nullptr) return 0;
  return w->proc(window, message, wParam, lParam);
}

void ResetWindows() { state = WindowState{}; }

}  // namespace win
