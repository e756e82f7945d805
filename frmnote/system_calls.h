#pragma once
// What FRMNOTE asks of the system beyond the platform's system-call module:
// memory for labels, in one place so that a test can make it run out. Every
// call that touches a file goes through win::sys.

#include <cstddef>
#include <cstdio>

namespace frmnote {

struct SystemCalls {
  // Memory that std::free releases; nullptr when there is none.
  void* (*allocate)(std::size_t size);
};

// The calls of the C library.
SystemCalls DefaultSystemCalls();

// The calls in use. A test replaces entries and restores the whole with
// `gSystem = DefaultSystemCalls()`.
extern SystemCalls gSystem;

// The buffer of the stream FRMNOTE writes: one system call moves this much.
inline constexpr std::size_t kStreamBufferSize = 128 * 1024;

// Opens `name` for reading, through win::sys. Returns the descriptor, or -1
// when it cannot be opened or names a directory (which could be opened and
// then not read); nothing is left open then.
int OpenForReading(const char* name);

}  // namespace frmnote
