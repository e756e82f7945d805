#include "pixforge/run_converter_to_end.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/exec.h"
#include "platform/sys.h"

namespace pixforge {
namespace {

// An unnamed file in the temporary directory: nothing to clean up, and
// nothing another user could put a link in place of.
int AnonymousFile() {
  const char* dir = getenv("TMPDIR");
  int fd = win::sys::Open(dir != nullptr && *dir != '\0' ? dir : "/tmp",
                          O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) fd = win::sys::Open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd;
}

// The last line of what a converter wrote; a long story is read from its
// end only, since the last line says why it stopped.
std::string LastLine(int fd) {
  constexpr off_t kTail = 4096;
  const off_t size = win::sys::Lseek(fd, 0, SEEK_END);
  if (size <= 0) return {};
  const off_t from = size > kTail ? size - kTail : 0;
  std::string text(static_cast<std::size_t>(size - from), '\0');
  const long got = win::sys::ReadFullyAt(fd, text.data(), text.size(), from);
  if (got <= 0) return {};
  text.resize(static_cast<std::size_t>(got));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const std::size_t nl = text.find_last_of('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Standard output and error pointed elsewhere for as long as it lives.
class MovedStreams {
 public:
  MovedStreams(int out, int err) {
    // What the program has written so far belongs on its own streams.
    std::fflush(nullptr);
    savedOut_ = win::sys::Dup(STDOUT_FILENO);
    savedErr_ = win::sys::Dup(STDERR_FILENO);
    if (savedOut_ < 0 || savedErr_ < 0) return;
    if (win::sys::Dup2(out, STDOUT_FILENO) < 0) return;
    outMoved_ = true;
    if (win::sys::Dup2(err, STDERR_FILENO) < 0) return;
    errMoved_ = true;
  }
  ~MovedStreams() {
    if (outMoved_) win::sys::Dup2(savedOut_, STDOUT_FILENO);
    if (errMoved_) win::sys::Dup2(savedErr_, STDERR_FILENO);
    if (savedOut_ >= 0) win::sys::Close(savedOut_);
    if (savedErr_ >= 0) win::sys::Close(savedErr_);
  }
  MovedStreams(const MovedStreams&) = delete;
  MovedStreams& operator=(const MovedStreams&) = delete;

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
  bool outMoved_ = false;
  bool errMoved_ = false;
};

}  // namespace

ConverterEnd RunConverterToEnd(const ProgramArgs& args) {
  const int null = win::sys::Open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err = AnonymousFile();
  ConverterEnd end{-1, {}};
  if (null >= 0 && err >= 0) {
    const MovedStreams moved(null, err);
    end.status = win::RunAndWaitArgv(args);
  } else {
    end.status = win::RunAndWaitArgv(args);
  }
  if (err >= 0) {
    end.said = LastLine(err);
    win::sys::Close(err);
  }
  if (null >= 0) win::sys::Close(null);
  return end;
}

}  // namespace pixforge
