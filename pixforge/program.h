// What the running copy of PIXFORGE keeps for its lifetime: the instance,
// the hidden main window and the product directory from WIN.INI.
#pragma once
#include "platform/types.h"

namespace pixforge {

// The product directory's buffer: up to 67 characters and a NUL.
constexpr int ProductDirSize = 68;

struct Program {
  win::HINSTANCE instance = nullptr;
  win::HWND mainWindow = nullptr;
  char ProductDir[ProductDirSize] = "";
};
extern Program program;

enum class ProductDirStatus { Read, Missing, TooLong };

// Reads "appldir" from section "zuva" of WIN.INI into buffer (of
// ProductDirSize bytes). Missing: the key is absent or empty. TooLong: the
// value does not fit; the buffer is then left empty, for a directory cut
// short would be another directory.
ProductDirStatus ReadProductDir(char* buffer);

}  // namespace pixforge
