// A new file beside the old one, renamed over it.
#include "platform/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "platform/sys.h"

namespace win {
namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that no other process is likely to pick at the same moment; the
// exclusive create settles the rare clash.
std::string TempName(const std::string& dir, const std::string& base, unsigned attempt) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(getpid()) << 32) ^ (attempt * 7919u);
  std::string name = dir + "/." + base + ".";
  for (int i = 0; i < 6; ++i) {
    name.push_back(digits[seed % 36]);
    seed /= 36;
  }
  return name;
}

// What the caller may do to the file already at `target`: 1 with *r filled
// in (nothing there is fine), or 0 with errno.
int CheckTarget(const std::string& target, const ReplaceOptions& options, Replacement* r) {
  struct stat st;
  if (sys::Lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 1 : 0;
  if (S_ISLNK(st.st_mode)) {
    // A link that is followed was resolved before; one left means a link
    // to nothing or a link that may not be followed.
    errno = options.followLink ? ENOENT : ELOOP;
    return options.followLink ? 1 : 0;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return 0;
  }
  // Renaming over a file needs only the directory; the old in-place write
  // needed the file itself, and a read-only file stays read-only.
  const int fd = sys::Open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  sys::Close(fd);
  r->existed = true;
  r->mode = st.st_mode & 07777;
  return 1;
}

}  // namespace

int BeginReplace(const std::string& target, const ReplaceOptions& options, Replacement* r) {
  *r = Replacement{};
  r->flush = options.flush;
  r->target = target;
  if (options.followLink) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      r->target = real;
      free(real);
    }
  }
  if (CheckTarget(r->target, options, r) == 0) return 0;
  const std::string dir = ParentOf(r->target);
  const std::string base = BaseOf(r->target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    r->temp = TempName(dir, base, attempt);
    r->fd = sys::Open(r->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (r->fd >= 0) return 1;
    if (errno != EEXIST) break;
  }
  r->temp.clear();
  return 0;
}

int CommitReplace(Replacement* r) {
  bool ok = r->fd >= 0;
  if (ok && r->existed) {
    struct stat old;
    ok = sys::Fchmod(r->fd, r->mode) == 0;
    // Only root can give a file away; anyone else's new file is their own.
    if (ok && geteuid() == 0 && sys::Stat(r->target.c_str(), &old) == 0)
      ok = sys::Fchown(r->fd, old.st_uid, old.st_gid) == 0;
  }
  if (ok && r->flush) ok = sys::Fsync(r->fd) == 0;
  if (r->fd >= 0 && sys::Close(r->fd) != 0) ok = false;
  r->fd = -1;
  if (ok) ok = sys::Rename(r->temp.c_str(), r->target.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    sys::Unlink(r->temp.c_str());
    r->temp.clear();
    errno = saved;
    return 0;
  }
  r->temp.clear();
  if (r->flush) {
    // The rename itself reaches the disk with the directory.
    const int dfd = sys::Open(ParentOf(r->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      sys::Fsync(dfd);
      sys::Close(dfd);
    }
  }
  return 1;
}

void AbandonReplace(Replacement* r) {
  const int saved = errno;
  if (r->fd >= 0) sys::Close(r->fd);
  r->fd = -1;
  if (!r->temp.empty()) sys::Unlink(r->temp.c_str());
  r->temp.clear();
  errno = saved;
}

int ReplaceFileWith(const std::string& target, const ReplaceOptions& options, const void* bytes,
                    size_t size) {
  Replacement r;
  if (BeginReplace(target, options, &r) == 0) return 0;
  if (sys::WriteFully(r.fd, bytes, size) != static_cast<long>(size)) {
    if (errno == 0) errno = EIO;
    AbandonReplace(&r);
    return 0;
  }
  return CommitReplace(&r);
}

}  // namespace win
