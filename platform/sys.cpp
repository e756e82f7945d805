// The real system calls behind win::sys::ops().
#include "platform/sys.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>

namespace win::sys {
namespace {

Ops RealOps() { return Ops{&::read, &::write, &::rename, &::fsync, &::pread}; }

struct SysState {
  Ops ops = RealOps();
};
SysState state;

}  // namespace

Ops& ops() { return state.ops; }

void Reset() { state.ops = RealOps(); }

// A transfer that moves nothing without an error (a write of 0 bytes) ends
// the loop too, so a misbehaving device cannot spin it forever.
long ReadFully(int fd, void* buf, size_t count) {
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < count) {
    size_t piece = count - done;
    if (piece > SSIZE_MAX) piece = SSIZE_MAX;
    ssize_t n = state.ops.read(fd, p + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long ReadFullyAt(int fd, void* buf, size_t count, off_t offset) {
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < count) {
    size_t piece = count - done;
    if (piece > SSIZE_MAX) piece = SSIZE_MAX;
    ssize_t n = state.ops.pread(fd, p + done, piece, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long WriteFully(int fd, const void* buf, size_t count) {
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < count) {
    size_t piece = count - done;
    if (piece > SSIZE_MAX) piece = SSIZE_MAX;
    ssize_t n = state.ops.write(fd, p + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) {
      errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace win::sys
