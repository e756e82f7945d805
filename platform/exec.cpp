// WinExec and RunAndWait: a command line becomes an argument vector by
// splitting at blanks and nothing else, and the program is started with
// fork and execv. No shell ever sees the line, so nothing in it (quotes,
// ';', '|', '$(...)') means anything. WinExecArgv and RunAndWaitArgv take
// the vector itself, for callers that must hand over a name holding blanks
// as one argument.
#include "platform/exec.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"

namespace win {
namespace {

struct ExecState {
  ExecHook hook;
  ArgvExecHook argvHook;
  std::function<void()> beforeExec;
};
ExecState state;

// What WinExec returns: above 31 is success, as Windows has it.
constexpr UINT StartedOk = 33;
constexpr UINT NotFound = 2;
constexpr UINT NotStarted = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  if (line == nullptr) return words;
  std::string_view s(line);
  for (std::size_t i = 0; i < s.size();) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.emplace_back(s.substr(start, i - start));
  }
  return words;
}

bool RegularFile(const std::string& path, bool mustBeExecutable) {
  struct stat st;
  if (path.empty() || sys::Stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !mustBeExecutable || (st.st_mode & 0111) != 0;
}

bool HasSeparator(std::string_view s) { return s.find_first_of("/\\") != std::string_view::npos; }

bool LastComponentHasDot(std::string_view s) {
  std::size_t slash = s.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

// The native path of the program a command names, or empty. A name with a
// drive or a directory is taken as such (case-insensitively); a bare name
// is looked for along PATH only, never in the current directory, which
// follows whatever document was loaded last. As on DOS, a name without an
// extension may also stand for NAME.EXE.
std::string FindProgramFile(const std::string& word) {
  if (word.empty()) return std::string();
  std::vector<std::string> candidates{word};
  if (!LastComponentHasDot(word)) candidates.push_back(word + ".EXE");
  const bool bare = !HasSeparator(word) && names::DriveLetter(word) == 0;

  std::vector<std::string> dirs;
  if (bare) {
    const char* env = getenv("PATH");
    std::string_view path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t i = 0;;) {
      std::size_t colon = path.find(':', i);
      std::string_view dir = path.substr(i, colon == std::string_view::npos ? colon : colon - i);
      dirs.emplace_back(dir.empty() ? std::string_view(".") : dir);
      if (colon == std::string_view::npos) break;
      i = colon + 1;
    }
  }
  for (const std::string& candidate : candidates) {
    if (!bare) {
      std::string p = ResolvePath(candidate.c_str());
      if (RegularFile(p, false)) return p;
      continue;
    }
    for (const std::string& dir : dirs) {
      std::string p = ResolvePath((dir + "/" + candidate).c_str());
      if (RegularFile(p, true)) return p;
    }
  }
  return std::string();
}

// A descriptor numbered 3 or above, so that moving the standard streams in
// the child cannot overwrite it. Closes fd when it had to be moved.
int Above2(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  sys::Close(fd);
  return moved;
}

struct Prepared {
  std::vector<std::string> args;
  std::vector<char*> argv;
  int devNull = -1;
  int pipeRead = -1;
  int pipeWrite = -1;
};

// Everything the child needs is made before fork: after it, only calls
// that are safe in a forked child are made. false when the descriptors
// could not be had (nothing is left open then).
bool Prepare(std::vector<std::string> args, Prepared* p) {
  p->args = std::move(args);
  for (std::string& a : p->args) p->argv.push_back(a.data());
  p->argv.push_back(nullptr);
  p->devNull = Above2(sys::Open("/dev/null", O_RDWR | O_CLOEXEC));
  int fds[2];
  if (p->devNull < 0 || pipe2(fds, O_CLOEXEC) != 0) {
    if (p->devNull >= 0) sys::Close(p->devNull);
    return false;
  }
  p->pipeRead = Above2(fds[0]);
  p->pipeWrite = Above2(fds[1]);
  if (p->pipeRead < 0 || p->pipeWrite < 0) {
    sys::Close(p->devNull);
    if (p->pipeRead >= 0) sys::Close(p->pipeRead);
    if (p->pipeWrite >= 0) sys::Close(p->pipeWrite);
    return false;
  }
  return true;
}

// In the child: standard input on /dev/null (a detached program's output
// too, and its errors when they would go to a terminal, where they would
// draw over a dialog), default signals, no stray descriptors, then the
// program. Reports errno through the pipe when execv fails. A program
// given the terminal keeps all three streams.
[[noreturn]] void ExecChild(const Prepared& p, bool detached, bool onTerminal = false) {
  if (!onTerminal) dup2(p.devNull, 0);
  if (detached) {
    dup2(p.devNull, 1);
    if (isatty(2)) dup2(p.devNull, 2);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Descriptors the program did not open with close-on-exec must not leak
  // into the started program either.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execv(p.argv[0], p.argv.data());
  int e = errno;
  ssize_t ignored = sys::Write(p.pipeWrite, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// Waits for the pipe to close (execv succeeded) or to carry errno.
bool ExecSucceeded(int pipeRead) {
  int e = 0;
  ssize_t n;
  do {
    n = sys::Read(pipeRead, &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  sys::Close(pipeRead);
  return n == 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

UINT StartDetached(std::vector<std::string> args) {
  Prepared p;
  if (!Prepare(std::move(args), &p)) return NotStarted;
  pid_t pid = fork();
  if (pid == 0) {
    // The middle process ends at once, so the program is adopted by init
    // and nobody has to wait for it; its own session keeps it out of our
    // terminal's signals.
    sys::Close(p.pipeRead);
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0) {
      int e = errno;
      ssize_t ignored = sys::Write(p.pipeWrite, &e, sizeof e);
      (void)ignored;
      _exit(1);
    }
    if (grandchild > 0) _exit(0);
    ExecChild(p, true);
  }
  sys::Close(p.pipeWrite);
  sys::Close(p.devNull);
  if (pid < 0) {
    sys::Close(p.pipeRead);
    return NotStarted;
  }
  WaitFor(pid);
  return ExecSucceeded(p.pipeRead) ? StartedOk : NotStarted;
}

int StartAndWait(std::vector<std::string> args) {
  Prepared p;
  if (!Prepare(std::move(args), &p)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    sys::Close(p.pipeRead);
    ExecChild(p, false);
  }
  sys::Close(p.pipeWrite);
  sys::Close(p.devNull);
  if (pid < 0) {
    sys::Close(p.pipeRead);
    return -1;
  }
  bool started = ExecSucceeded(p.pipeRead);
  int status = WaitFor(pid);
  if (!started || status < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The program in a process group of its own that is the terminal's
// foreground group while it runs, so that it reads the keys and the
// terminal's signals (Ctrl+C) go to it and not to us. The group is set on
// both sides of the fork, so the program never runs before it has the
// terminal. A program that stops itself (Ctrl+Z in the editor) is let go
// on: the dialog is waiting for it and has nothing to do meanwhile. A
// caller that is not the terminal's foreground (no terminal, or run in the
// background) leaves the groups alone: the terminal is not its to give.
int StartInForeground(std::vector<std::string> args, int terminal) {
  Prepared p;
  if (!Prepare(std::move(args), &p)) return -1;
  const bool ours = tcgetpgrp(terminal) == getpgrp();
  // A process outside the foreground group may set it only with SIGTTOU
  // held off.
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  pid_t pid = fork();
  if (pid == 0) {
    sys::Close(p.pipeRead);
    if (ours) {
      setpgid(0, 0);
      tcsetpgrp(terminal, getpid());
    }
    ExecChild(p, false, true);
  }
  sys::Close(p.pipeWrite);
  sys::Close(p.devNull);
  int result = -1;
  if (pid < 0) {
    sys::Close(p.pipeRead);
  } else {
    if (ours) {
      setpgid(pid, pid);
      tcsetpgrp(terminal, pid);
    }
    const bool started = ExecSucceeded(p.pipeRead);
    int status = 0;
    for (;;) {
      if (waitpid(pid, &status, WUNTRACED) < 0) {
        if (errno == EINTR) continue;
        status = -1;
        break;
      }
      if (!WIFSTOPPED(status)) break;
      if (ours) tcsetpgrp(terminal, pid);
      kill(ours ? -pid : pid, SIGCONT);
    }
    if (ours) tcsetpgrp(terminal, getpgrp());
    if (started && status >= 0) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// The argument vector with the program resolved, or empty when it names
// no program that can be found.
std::vector<std::string> Resolved(std::vector<std::string> args) {
  if (args.empty()) return args;
  std::string program = FindProgramFile(args[0]);
  if (program.empty()) return {};
  args[0] = std::move(program);
  return args;
}

std::string JoinedByBlanks(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

// Whatever the program changed, it has done so by the time it ends.
struct NamesChangedAtEnd {
  ~NamesChangedAtEnd() { names::NoteNamesChanged(); }
};

UINT Detached(std::vector<std::string> args) {
  args = Resolved(std::move(args));
  if (args.empty()) return NotFound;
  if (state.beforeExec) state.beforeExec();
  return StartDetached(std::move(args));
}

int Waited(std::vector<std::string> args) {
  args = Resolved(std::move(args));
  if (args.empty()) return -1;
  if (state.beforeExec) state.beforeExec();
  return StartAndWait(std::move(args));
}

}  // namespace

UINT WinExec(const char* commandLine, int show) {
  // The program runs on beside this one and may change any file.
  names::NoteProgramStarted();
  if (state.hook) {
    return static_cast<UINT>(state.hook(commandLine != nullptr ? commandLine : "", show));
  }
  return Detached(Words(commandLine));
}

int RunAndWait(const char* commandLine) {
  const NamesChangedAtEnd changed;
  if (state.hook) return state.hook(commandLine != nullptr ? commandLine : "", SW_HIDE);
  return Waited(Words(commandLine));
}

UINT WinExecArgv(const std::vector<std::string>& argv, int show) {
  names::NoteProgramStarted();
  if (state.argvHook) return static_cast<UINT>(state.argvHook(argv, show));
  if (state.hook) return static_cast<UINT>(state.hook(JoinedByBlanks(argv), show));
  return Detached(argv);
}

int RunAndWaitArgv(const std::vector<std::string>& argv) {
  const NamesChangedAtEnd changed;
  if (state.argvHook) return state.argvHook(argv, SW_HIDE);
  if (state.hook) return state.hook(JoinedByBlanks(argv), SW_HIDE);
  return Waited(argv);
}

int RunAndWaitInForeground(const std::vector<std::string>& argv, int terminal) {
  const NamesChangedAtEnd changed;
  if (state.argvHook) return state.argvHook(argv, SW_SHOWNORMAL);
  if (state.hook) return state.hook(JoinedByBlanks(argv), SW_SHOWNORMAL);
  std::vector<std::string> args = Resolved(argv);
  if (args.empty()) return -1;
  if (state.beforeExec) state.beforeExec();
  return StartInForeground(std::move(args), terminal);
}

std::string FileArgument(const char* name) {
  if (name == nullptr || *name == '\0') return std::string();
  std::string path = ResolvePath(name);
  if (path.empty() || path[0] == '/') return path;
  std::string full = CurrentDirectory();
  if (full.empty() || full.back() != '/') full += '/';
  return full + path;
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> words = Words(commandLine);
  if (!words.empty()) {
    std::string program = FindProgramFile(words[0]);
    if (!program.empty()) words[0] = std::move(program);
  }
  return words;
}

void SetExecHook(ExecHook hook) { state.hook = std::move(hook); }

void SetArgvExecHook(ArgvExecHook hook) { state.argvHook = std::move(hook); }

void SetBeforeExecHook(std::function<void()> hook) { state.beforeExec = std::move(hook); }

}  // namespace win
