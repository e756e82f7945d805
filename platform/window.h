// The hidden main window: a window class, a message queue and the loop.
#pragma once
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

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

enum : unsigned { WS_OVERLAPPEDWINDOW = 0x00CF0000u };

// Returns non-zero on success; a class name registered twice fails.
BOOL RegisterClass(const WNDCLASS* wc);
// Sends WM_CREATE to the class's procedure before returning; nullptr when
// the class is not registered or the procedure returned -1.
HWND CreateWindow(const char* className, const char* title, unsigned style, int x, int y,
                  int width, int height, HWND parent, void* menu, HINSTANCE instance,
                  void* param);
BOOL ShowWindow(HWND window, int show);
BOOL UpdateWindow(HWND window);
BOOL DestroyWindow(HWND window);

// 0 when the quit message arrives, otherwise non-zero. An empty queue
// without a quit message also returns 0 (no other source of messages exists).
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forget every class, window and queued message (tests).
void ResetWindows();

constexpr WORD LOWORD(WPARAM v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(WPARAM v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16);
}

}  // namespace win
