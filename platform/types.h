// Basic types shared by the Windows and DOS replacements.
#pragma once
#include <cstdint>

namespace win {

using BOOL = int;
using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HFILE = int;

constexpr HFILE HFILE_ERROR = -1;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct Window;              // a window or a dialog: opaque to the programs
using HWND = Window*;
using HINSTANCE = void*;

}  // namespace win
