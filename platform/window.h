// The hidden main window: a window class, a message queue and the loop.
#pragma once
#include <span>

#include "types.h"

namespace win {

enum : UINT {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_USER = 0x0400,
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  const char* lpszMenuName;
  const char* lpszClassName;
};

// A menu resource as data: popups of items, each item a text and the
// command it sends.
struct MenuItem {
  const char* text;
  int command;
};
struct MenuPopup {
  const char* text;
  std::span<const MenuItem> items;
};
struct MenuTemplate {
  const char* name;
  std::span<const MenuPopup> popups;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

enum : unsigned { WS_OVERLAPPEDWINDOW = 0x00CF0000u };

// What WM_CREATE's lParam points to, for the length of that call.
struct CREATESTRUCT {
  void* lpCreateParams;  // CreateWindow's last argument
  HINSTANCE hInstance;
  void* hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  unsigned style;
  const char* lpszName;
  const char* lpszClass;
};

// Returns non-zero on success; a class name registered twice fails.
BOOL RegisterClass(const WNDCLASS* wc);
// Sends WM_CREATE to the class's procedure before returning; nullptr when
// the class is not registered or the procedure returned -1.
HWND CreateWindow(const char* className, const char* title, unsigned style, int x, int y,
                  int width, int height, HWND parent, void* menu, HINSTANCE instance,
                  void* param);
BOOL ShowWindow(HWND window, int show);
BOOL UpdateWindow(HWND window);
// Sends WM_DESTROY, then forgets the window and the messages queued for
// it. The handle stays a valid address (nothing is delivered to it) until
// ResetWindows. FALSE for a window that is not a live main window.
BOOL DestroyWindow(HWND window);

// 0 when the quit message arrives (msg->wParam holds PostQuitMessage's
// code), otherwise non-zero. An empty queue without a quit message also
// returns 0, as a quit with code 0 (no other source of messages exists).
// Messages are taken in the order they were posted; with a window or a
// range given, the first that matches (the quit message always does).
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// 0 for every message; WM_CLOSE destroys the window first.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the main window's procedure at once. 0 for a window that is gone
// or is not a main window (dialogs are driven through the Dlg* calls).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forget every class, window and queued message (tests).
void ResetWindows();

constexpr WORD LOWORD(WPARAM v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(WPARAM v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16);
}

}  // namespace win
