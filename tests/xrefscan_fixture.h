// The built xrefscan run end to end, in a directory of the test's own with
// a WIN.INI of its own: the fixture the end-to-end tests share.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/console_run.h"

namespace e2e {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::Result;
using console_run::WriteFile;

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// Standard error without the summary the batch command ends with (its
// time differs from run to run); the summary's own tests read it whole.
inline std::string WithoutSummary(const std::string& err) {
  static const char* const kSummaryLines[] = {" verified, ", "could not verify: ",
                                              "fixed since the baseline: ", "interrupted",
                                              "done in "};
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    bool summary = false;
    if (line.rfind("xrefscan: ", 0) == 0)
      for (const char* part : kSummaryLines) summary = summary || line.find(part) != std::string::npos;
    if (!summary) kept += line;
    at = end;
  }
  return kept;
}

class XrefscanFixture : public ::testing::Test {
 protected:
  void SetUp() override { WriteWinIni(""); }

  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  // Drive Z: is the product kit; extra lines go into [ZUVA].
  void WriteWinIni(const std::string& zuva, const std::string& drives = "") {
    Write("win.ini", "[Drives]\nZ=" ZUVA_SOURCE_DIR "/product\n" + drives + "\n[ZUVA]\nApplDir=Z:\n" +
                         zuva);
  }

  // Starts a program as console_run::Start does, from the test's directory
  // with its WIN.INI, its output (or `stdoutPath`) and errors into files
  // named by `tag`. Returns its process id (or -1).
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, const std::string& tag = "",
              const std::string& stdoutPath = "") {
    return console_run::Start(program, args, dir_.path(),
                              stdoutPath.empty() ? Path(".out" + tag) : stdoutPath,
                              Path(".err" + tag), Path("win.ini"), env);
  }
  // Waits for a program Spawn started with the same tag; status -1 when it
  // did not exit by itself (a kill).
  Result Wait(pid_t pid, const std::string& tag = "") {
    const std::string outName = Path(".out" + tag), errName = Path(".err" + tag);
    Result result;
    result.status = console_run::Wait(pid);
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

  console_run::TempDir dir_;
};

}  // namespace e2e
