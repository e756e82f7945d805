#pragma once
// Runs a built console program in a directory of the test's own and collects
// what it printed, for the end-to-end tests of frmnote and charmill.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace console_run {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out, err;
};

inline std::string ReadFile(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Starts `program` with `args` (argv[1] on) in `dir`, without a shell, with
// WININI pointing at a file of the test's own, standard input empty and
// standard output and error into `outName` and `errName`. Returns the
// child's process id, or -1 when it could not be started.
inline pid_t Start(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& dir, const fs::path& outName, const fs::path& errName) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a forked child are made.
  std::string name = program.string();
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.push_back(name.data());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string winIni = (dir / ".win.ini").string();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("WININI", winIni.c_str(), 1);
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Waits for a started child. Returns its exit status; -1 when it did not
// exit normally (killed).
inline int Wait(pid_t child) {
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    return WEXITSTATUS(status);
  return -1;
}

// Runs `program` with `args` in `dir` as Start does and waits for it.
inline Result Run(const fs::path& program, const std::vector<std::string>& args,
                  const fs::path& dir) {
  Result result;
  fs::path outName = dir / ".run.out", errName = dir / ".run.err";
  result.status = Wait(Start(program, args, dir, outName, errName));
  result.out = ReadFile(outName);
  result.err = ReadFile(errName);
  fs::remove(outName);
  fs::remove(errName);
  return result;
}

}  // namespace console_run
