#include "platform/run_filter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/sys.h"

namespace win {

namespace {

struct Pipes {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int exec[2] = {-1, -1};  // carries errno when the program could not be run

  bool Open() {
    return pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 &&
           pipe2(err, O_CLOEXEC) == 0 && pipe2(exec, O_CLOEXEC) == 0;
  }
  void CloseAll() {
    for (int* p : {in, out, err, exec})
      for (int i = 0; i < 2; ++i)
        if (p[i] >= 0) sys::Close(p[i]), p[i] = -1;
  }
};

[[noreturn]] void RunChild(const Pipes& pipes, char* const* argv) {
  dup2(pipes.in[0], 0);
  dup2(pipes.out[1], 1);
  dup2(pipes.err[1], 2);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv);
  const int e = errno;
  ssize_t ignored = sys::Write(pipes.exec[1], &e, sizeof e);
  (void)ignored;
  _exit(127);
}

void CloseOne(int& fd) {
  if (fd >= 0) sys::Close(fd);
  fd = -1;
}

}  // namespace

FilterResult RunFilter(const std::vector<std::string>& argv, const std::string& input) {
  FilterResult result;
  if (argv.empty()) {
    result.startError = ENOENT;
    return result;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  Pipes pipes;
  if (!pipes.Open()) {
    result.startError = errno;
    pipes.CloseAll();
    return result;
  }
  // A filter that stops reading early must not end us with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);

  const pid_t pid = fork();
  if (pid == 0) RunChild(pipes, pointers.data());
  if (pid < 0) {
    result.startError = errno;
    pipes.CloseAll();
    sigaction(SIGPIPE, &previous, nullptr);
    return result;
  }
  CloseOne(pipes.in[0]);
  CloseOne(pipes.out[1]);
  CloseOne(pipes.err[1]);
  CloseOne(pipes.exec[1]);
  int e = 0;
  ssize_t n;
  do n = sys::Read(pipes.exec[0], &e, sizeof e);
  while (n < 0 && errno == EINTR);
  CloseOne(pipes.exec[0]);
  result.started = n == 0;
  if (!result.started) result.startError = e;

  fcntl(pipes.in[1], F_SETFL, O_NONBLOCK);
  std::size_t sent = 0;
  if (input.empty() || !result.started) CloseOne(pipes.in[1]);
  char buffer[65536];
  while (pipes.in[1] >= 0 || pipes.out[0] >= 0 || pipes.err[0] >= 0) {
    pollfd fds[3];
    int count = 0;
    if (pipes.in[1] >= 0) fds[count++] = {pipes.in[1], POLLOUT, 0};
    if (pipes.out[0] >= 0) fds[count++] = {pipes.out[0], POLLIN, 0};
    if (pipes.err[0] >= 0) fds[count++] = {pipes.err[0], POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == pipes.in[1]) {
        const ssize_t w = sys::Write(pipes.in[1], input.data() + sent, input.size() - sent);
        if (w > 0) sent += static_cast<std::size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size())
          CloseOne(pipes.in[1]);
        continue;
      }
      int& fd = fds[i].fd == pipes.out[0] ? pipes.out[0] : pipes.err[0];
      std::string& into = &fd == &pipes.out[0] ? result.output : result.errors;
      const ssize_t r = sys::Read(fd, buffer, sizeof buffer);
      if (r > 0) into.append(buffer, static_cast<std::size_t>(r));
      else if (r == 0 || errno != EINTR) CloseOne(fd);
    }
  }
  pipes.CloseAll();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  sigaction(SIGPIPE, &previous, nullptr);
  return result;
}

}  // namespace win
