#pragma once
// The calls through which FRMNOTE touches files and asks for memory. They sit
// in one place so that a test can make any of them fail and look at what the
// program leaves behind.

#include <cstddef>
#include <cstdio>

namespace frmnote {

struct SystemCalls {
  std::FILE* (*open)(const char* name, const char* mode);
  // Writes `size` bytes; returns how many were accepted.
  std::size_t (*write)(const void* data, std::size_t size, std::FILE* file);
  // Returns 0, or EOF when buffered output could not be written.
  int (*close)(std::FILE* file);
  int (*remove)(const char* name);
  // Memory that std::free releases; nullptr when there is none.
  void* (*allocate)(std::size_t size);
};

// The calls of the C library.
SystemCalls DefaultSystemCalls();

// The calls in use. A test replaces entries and restores the whole with
// `gSystem = DefaultSystemCalls()`.
extern SystemCalls gSystem;

// Opens `name` for reading as text. Returns nullptr when it cannot be opened
// or names a directory (which the C library would open and then fail to read).
std::FILE* OpenForReading(const char* name);

}  // namespace frmnote
