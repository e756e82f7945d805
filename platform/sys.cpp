// The real system calls behind win::sys, and the faults tests arm on them.
#include "platform/sys.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

namespace win::sys {
namespace {

Ops RealOps() {
  Ops o;
  o.read = &::read;
  o.write = &::write;
  o.rename = &::rename;
  o.fsync = &::fsync;
  o.pread = &::pread;
  o.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  o.close = &::close;
  o.lseek = &::lseek;
  o.fstat = &::fstat;
  o.stat = &::stat;
  o.lstat = &::lstat;
  o.unlink = &::unlink;
  o.futimens = &::futimens;
  o.ftruncate = &::ftruncate;
  o.fchmod = &::fchmod;
  o.fchown = &::fchown;
  o.mkdir = &::mkdir;
  o.rmdir = &::rmdir;
  o.inotify_init1 = &::inotify_init1;
  o.inotify_add_watch = &::inotify_add_watch;
  o.fdopendir = &::fdopendir;
  o.readdir = &::readdir;
  o.closedir = &::closedir;
  o.mmap = &::mmap;
  o.munmap = &::munmap;
  o.dup = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); };
  o.dup2 = &::dup2;
  return o;
}

constexpr int Kinds = static_cast<int>(Call::Kinds);

struct Fault {
  long at = 0;  // the call count at which it fires; 0 when disarmed
  int error = 0;
  bool sticky = false;
};

// Plain counters and no allocation: a forked child may pass through here
// before it execs.
struct SysState {
  Ops ops = RealOps();
  long calls[Kinds] = {};
  Fault faults[Kinds] = {};
  bool fired = false;
};
SysState state;

// Counts a call of `call`; true when an armed fault makes it fail (errno set).
bool Fails(Call call) {
  const int k = static_cast<int>(call);
  const long n = ++state.calls[k];
  const Fault& f = state.faults[k];
  if (f.at == 0 || n < f.at || (n > f.at && !f.sticky)) return false;
  state.fired = true;
  errno = f.error;
  return true;
}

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

// The stream callbacks of Stream(): the cookie is the descriptor.
int CookieFd(void* cookie) { return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)); }

ssize_t StreamRead(void* cookie, char* buf, size_t size) {
  for (;;) {
    ssize_t n = Read(CookieFd(cookie), buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t StreamWrite(void* cookie, const char* buf, size_t size) {
  const long n = WriteFully(CookieFd(cookie), buf, size);
  // stdio takes a short count without an error for a full disk as "try the
  // rest again"; report the failure instead so the stream's error is set.
  return n == static_cast<long>(size) ? n : -1;
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  const off_t at = Lseek(CookieFd(cookie), static_cast<off_t>(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int StreamClose(void* cookie) { return Close(CookieFd(cookie)); }

}  // namespace

Ops& ops() { return state.ops; }

void Reset() { state = SysState{}; }

void FailNth(Call call, long nth, int error, bool sticky) {
  const int k = static_cast<int>(call);
  state.faults[k] = nth > 0 ? Fault{state.calls[k] + nth, error, sticky} : Fault{};
}

long CallCount(Call call) { return state.calls[static_cast<int>(call)]; }

bool FaultFired() { return state.fired; }

int Open(const char* path, int flags, mode_t mode) {
  return Fails(Call::Open) ? -1 : state.ops.open(path, flags, mode);
}

int Close(int fd) {
  if (Fails(Call::Close)) {
    // Linux releases the descriptor even when close reports an error.
    state.ops.close(fd);
    return -1;
  }
  return state.ops.close(fd);
}

int Dup(int fd) { return Fails(Call::Open) ? -1 : state.ops.dup(fd); }

int Dup2(int fd, int target) { return Fails(Call::Open) ? -1 : state.ops.dup2(fd, target); }

ssize_t Read(int fd, void* buf, size_t count) {
  return Fails(Call::Read) ? -1 : state.ops.read(fd, buf, count);
}

ssize_t Pread(int fd, void* buf, size_t count, off_t offset) {
  return Fails(Call::Read) ? -1 : state.ops.pread(fd, buf, count, offset);
}

void* Mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return Fails(Call::Read) ? MAP_FAILED : state.ops.mmap(addr, length, prot, flags, fd, offset);
}

int Munmap(void* addr, size_t length) { return state.ops.munmap(addr, length); }

ssize_t Write(int fd, const void* buf, size_t count) {
  return Fails(Call::Write) ? -1 : state.ops.write(fd, buf, count);
}

off_t Lseek(int fd, off_t offset, int whence) {
  return Fails(Call::Lseek) ? -1 : state.ops.lseek(fd, offset, whence);
}

int Fstat(int fd, struct stat* st) { return Fails(Call::Fstat) ? -1 : state.ops.fstat(fd, st); }

int Stat(const char* path, struct stat* st) {
  return Fails(Call::Stat) ? -1 : state.ops.stat(path, st);
}

int Lstat(const char* path, struct stat* st) {
  return Fails(Call::Lstat) ? -1 : state.ops.lstat(path, st);
}

int Rename(const char* from, const char* to) {
  return Fails(Call::Rename) ? -1 : state.ops.rename(from, to);
}

int Unlink(const char* path) { return Fails(Call::Unlink) ? -1 : state.ops.unlink(path); }

int Futimens(int fd, const struct timespec times[2]) {
  return Fails(Call::Futimens) ? -1 : state.ops.futimens(fd, times);
}

int Ftruncate(int fd, off_t length) {
  return Fails(Call::Ftruncate) ? -1 : state.ops.ftruncate(fd, length);
}

int Fsync(int fd) { return Fails(Call::Fsync) ? -1 : state.ops.fsync(fd); }

int Fchmod(int fd, mode_t mode) { return Fails(Call::Fchmod) ? -1 : state.ops.fchmod(fd, mode); }

int Fchown(int fd, uid_t owner, gid_t group) {
  return Fails(Call::Fchmod) ? -1 : state.ops.fchown(fd, owner, group);
}

int Mkdir(const char* path, mode_t mode) {
  return Fails(Call::Mkdir) ? -1 : state.ops.mkdir(path, mode);
}

int Rmdir(const char* path) {
  return Fails(Call::Rmdir) ? -1 : state.ops.rmdir(path);
}

int InotifyInit(int flags) { return Fails(Call::Watch) ? -1 : state.ops.inotify_init1(flags); }

int InotifyAddWatch(int fd, const char* path, uint32_t mask) {
  return Fails(Call::Watch) ? -1 : state.ops.inotify_add_watch(fd, path, mask);
}

DIR* OpenDirectory(int fd) { return state.ops.fdopendir(fd); }

struct dirent* ReadDirectory(DIR* dir) {
  if (Fails(Call::Readdir)) return nullptr;
  errno = 0;
  return state.ops.readdir(dir);
}

int CloseDirectory(DIR* dir) { return state.ops.closedir(dir); }

long ReadFully(int fd, void* buf, size_t count) {
  char* p = static_cast<char*>(buf);
  return Fully(count, false, [&](size_t done, size_t piece) { return Read(fd, p + done, piece); });
}

long ReadFullyAt(int fd, void* buf, size_t count, off_t offset) {
  char* p = static_cast<char*>(buf);
  return Fully(count, false, [&](size_t done, size_t piece) {
    return Pread(fd, p + done, piece, offset + static_cast<off_t>(done));
  });
}

long WriteFully(int fd, const void* buf, size_t count) {
  const char* p = static_cast<const char*>(buf);
  return Fully(count, true, [&](size_t done, size_t piece) { return Write(fd, p + done, piece); });
}

std::FILE* Stream(int fd, const char* mode) {
  const cookie_io_functions_t calls{&StreamRead, &StreamWrite, &StreamSeek, &StreamClose};
  return fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), mode, calls);
}

}  // namespace win::sys
