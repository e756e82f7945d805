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

// Moves count bytes in as many transfers as it takes, retrying EINTR.
// transfer(done, piece) moves up to piece bytes behind the first done. A
// transfer that moves nothing without an error ends the loop too (the end
// of a file; for a write, EIO), so a misbehaving device cannot spin it.
template <typename Transfer>
long Fully(size_t count, bool nothingIsAnError, Transfer transfer) {
  size_t done = 0;
  while (done < count) {
    size_t piece = count - done;
    if (piece > SSIZE_MAX) piece = SSIZE_MAX;
    ssize_t n = transfer(done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) {
      if (nothingIsAnError) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace

Ops& ops() { return state.ops; }

void Reset() { state.ops = RealOps(); }

long ReadFully(int fd, void* buf, size_t count) {
  char* p = static_cast<char*>(buf);
  return Fully(count, false, [&](size_t done, size_t piece) {
    return state.ops.read(fd, p + done, piece);
  });
}

long ReadFullyAt(int fd, void* buf, size_t count, off_t offset) {
  char* p = static_cast<char*>(buf);
  return Fully(count, false, [&](size_t done, size_t piece) {
    return state.ops.pread(fd, p + done, piece, offset + static_cast<off_t>(done));
  });
}

long WriteFully(int fd, const void* buf, size_t count) {
  const char* p = static_cast<const char*>(buf);
  return Fully(count, true, [&](size_t done, size_t piece) {
    return state.ops.write(fd, p + done, piece);
  });
}

}  // namespace win::sys
