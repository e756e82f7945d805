#include "frmnote/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/sys.h"

namespace frmnote {

SystemCalls DefaultSystemCalls() {
  SystemCalls calls;
  calls.allocate = [](std::size_t size) { return std::malloc(size); };
  return calls;
}

SystemCalls gSystem = DefaultSystemCalls();

int OpenForReading(const char* name) {
  const int fd = win::sys::Open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (win::sys::Fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    win::sys::Close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

}  // namespace frmnote
