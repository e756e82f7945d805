// The one place through which the platform reaches the operating system
// for the calls whose failure matters to callers. Tests replace members to
// make a read, write or rename fail (short, EINTR, ENOSPC) or to observe
// the pieces a caller moves; Reset() puts the real calls back.
#pragma once
#include <sys/types.h>

namespace win::sys {

struct Ops {
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  int (*rename)(const char* from, const char* to);
  int (*fsync)(int fd);
  ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
};

Ops& ops();
void Reset();

// Moves count bytes through ops().read / ops().write, retrying EINTR and
// partial transfers. Returns the bytes moved: count, fewer when the file
// ends (read) or the system refuses the rest (errno tells why), or -1 when
// an error came before any byte moved.
long ReadFully(int fd, void* buf, size_t count);
long WriteFully(int fd, const void* buf, size_t count);
// ReadFully from offset on through ops().pread, the file position untouched.
long ReadFullyAt(int fd, void* buf, size_t count, off_t offset);

}  // namespace win::sys
