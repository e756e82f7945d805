#pragma once
// Runs a built program for the end-to-end tests: in a directory of the
// test's own, with a WIN.INI of the test's own, without a shell, and
// bounded in time. Files and directories come from platform/test_support.h.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"

extern char** environ;

namespace console_run {

namespace fs = std::filesystem;

using win::testing::ReadFile;
using win::testing::TempDir;
using win::testing::WriteFile;

struct Result {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out, err;
};

// A program that hangs is ended after this long, so that no test waits for ever.
constexpr unsigned kRunLimitSeconds = 120;

// Starts `program` with `args` (argv[1] on) in `dir`, without a shell:
// standard input on /dev/null, standard output and error into `outName`
// and `errName`, WININI naming `winIni` (dir/.win.ini when empty), and
// each "NAME=value" of `env` in place of that name's value. The child is ended by SIGALRM after
// kRunLimitSeconds. Returns the child's process id, or -1 when it could
// not be started.
inline pid_t Start(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& dir, const fs::path& outName, const fs::path& errName,
                   const std::string& winIni = "", const std::vector<std::string>& env = {}) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a forked child are made.
  std::vector<std::string> given = env;
  given.insert(given.begin(),
               "WININI=" + (winIni.empty() ? (dir / ".win.ini").string() : winIni));
  // "NAME=": what an entry of the environment starts with when it is NAME's.
  const auto prefix = [](const std::string& entry) {
    return entry.substr(0, entry.find('=')) + "=";
  };
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& g : given) replaced = replaced || entry.rfind(prefix(g), 0) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), given.begin(), given.end());
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = program.string();
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.push_back(name.data());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string directory = dir.string(), out = outName.string(), err = errName.string();

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(directory.c_str()) != 0)
      _exit(126);
    alarm(kRunLimitSeconds);
    execve(name.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// Waits for a started child. Returns its exit status; -1 when it did not
// exit normally (killed, or ended by the alarm).
inline int Wait(pid_t child) {
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    return WEXITSTATUS(status);
  return -1;
}

// Runs `program` with `args` in `dir` as Start does, with WININI naming
// dir/.win.ini, and waits for it; its output and errors are read and their
// files removed.
inline Result Run(const fs::path& program, const std::vector<std::string>& args,
                  const fs::path& dir) {
  Result result;
  const fs::path outName = dir / ".run.out", errName = dir / ".run.err";
  result.status = Wait(Start(program, args, dir, outName, errName));
  result.out = ReadFile(outName);
  result.err = ReadFile(errName);
  fs::remove(outName);
  fs::remove(errName);
  return result;
}

}  // namespace console_run
