// The built xrefscan run end to end, in a directory of the test's own with
// a WIN.INI of its own: the fixture the end-to-end tests share.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

struct Result {
  int status = -1;
  std::string out, err;
};

class XrefscanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/xrefscan-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    WriteWinIni("");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  // Drive Z: is the product kit; extra lines go into [ZUVA].
  void WriteWinIni(const std::string& zuva, const std::string& drives = "") {
    Write("win.ini", "[Drives]\nZ=" ZUVA_SOURCE_DIR "/product\n" + drives + "\n[ZUVA]\nApplDir=Z:\n" +
                         zuva);
  }

  // Starts a program from the test's directory with stdin on /dev/null,
  // its output (or `stdoutPath`) and errors into files named by `tag`, and
  // WININI set, without a shell. A program that hangs is ended by an alarm
  // after two minutes. Returns its process id (or -1).
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, const std::string& tag = "",
              const std::string& stdoutPath = "") {
    const std::string outName = Path(".out" + tag), errName = Path(".err" + tag);
    std::vector<std::string> envStrings{"WININI=" + Path("win.ini")};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("WININI=", 0) != 0) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(stdoutPath.empty() ? outName.c_str() : stdoutPath.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
          dup2(err, 2) < 0 || chdir(dir_.c_str()) != 0)
        _exit(127);
      alarm(120);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }
  // Waits for a program Spawn started with the same tag; status -1 when it
  // did not exit by itself (a kill).
  Result Wait(pid_t pid, const std::string& tag = "") {
    const std::string outName = Path(".out" + tag), errName = Path(".err" + tag);
    Result result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      result.status = WEXITSTATUS(status);
    result.out = ReadFile(outName);
    result.err = ReadFile(errName);
    unlink(outName.c_str());
    unlink(errName.c_str());
    return result;
  }
  Result Run(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    return Wait(Spawn(program, args, env));
  }
  Result Verify(const std::vector<std::string>& args) {
    std::vector<std::string> all{"verify"};
    all.insert(all.end(), args.begin(), args.end());
    return Run(ZUVA_BINARY_DIR "/bin/xrefscan", all);
  }

  // A document of frames F1..Fn; frame n's FRAME tag gets attrs[n - 1].
  std::string Frames(const std::string& name, const std::vector<std::string>& attrs) {
    std::string text = "<FILE>\n";
    for (std::size_t i = 0; i < attrs.size(); ++i)
      text += "<FRAME LABEL=\"F" + std::to_string(i + 1) + "\" " + attrs[i] + ">\ntext\n</FRAME>\n";
    return Write(name, text + "</FILE>\n");
  }

  std::string dir_;
};

}  // namespace e2e
