#include "platform/exec.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace win {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

// Writes its arguments after the first, one a line, and where its standard
// streams lead, into the file named by the first; exits with 3.
const char* const Recorder =
    "#!/bin/sh\n"
    "out=$1; shift\n"
    "in=$(readlink /proc/$$/fd/0); so=$(readlink /proc/$$/fd/1)\n"
    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
    "  printf 'stdin=%s\\n' \"$in\"\n"
    "  printf 'stdout=%s\\n' \"$so\"\n"
    "  printf 'ppid=%s\\n' \"$PPID\"\n"
    "} > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n"
    "exit 3\n";

class ExecTest : public ::testing::Test {
 protected:
  ExecTest() : ini_(dir_ / "win.ini") {
    const char* path = getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
  }
  ~ExecTest() override {
    setenv("PATH", oldPath_.c_str(), 1);
    SetExecHook(nullptr);
    SetBeforeExecHook(nullptr);
  }

  std::string Script(const std::string& name, const char* body = Recorder, mode_t mode = 0755) {
    std::string p = dir_ / name;
    WriteFile(p, body);
    chmod(p.c_str(), mode);
    return p;
  }

  // Waits for a detached program's output; generous, so a slow machine
  // does not fail the test, and returns as soon as the file is there.
  static std::string AwaitFile(const std::string& path) {
    for (int i = 0; i < 6000 && !Exists(path); ++i) {
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return ReadFile(path);
  }

  testing::TempDir dir_;
  testing::ScopedWinIni ini_;
  std::string oldPath_;
};

TEST_F(ExecTest, CommandLinesSplitAtBlanksAndFindTheirProgram) {
  const std::string bin = dir_ / "Bin";
  Script("Bin/MyTool");
  Script("Bin/prog.exe");
  Script("Bin/skipme");
  Script("Other/skipme", Recorder, 0644);  // first on PATH, but cannot run
  Script("Work/localtool");
  WriteFile(dir_ / "win.ini", "[Drives]\nC=" + dir_.path() + "\n");
  setenv("PATH", (dir_ / "Other" + ":" + bin).c_str(), 1);
  ASSERT_EQ(ChangeDirectory((dir_ / "Work").c_str()), 0);

  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"  C:\\BIN\\MYTOOL\t a  b\t\tc  ", {bin + "/MyTool", "a", "b", "c"}},
      {bin + "/mytool x", {bin + "/MyTool", "x"}},
      {"mytool", {bin + "/MyTool"}},                      // along PATH, any case
      {"PROG -r .25", {bin + "/prog.exe", "-r", ".25"}},  // NAME.EXE
      {"skipme", {bin + "/skipme"}},
      {"localtool", {"localtool"}},  // not looked for in the current directory
      {"./localtool", {"./localtool"}},
      {"Q:\\tool a", {"Q:\\tool", "a"}},  // unmapped drive: as written
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line.c_str()), c.words) << c.line;
}

TEST_F(ExecTest, NothingInTheLineIsInterpretedByAShell) {
  const std::string rec = Script("rec");
  const std::string out = dir_ / "out.txt";
  const std::string pwned = dir_ / "PWNED";
  ASSERT_EQ(dir_.path().find_first_of(" \t"), std::string::npos);
  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  const std::string line = rec + " " + out + " a;b | c $(touch " + pwned + ") `id` \"two words\" 'q' x>y back\\slash $HOME";

  EXPECT_EQ(RunAndWait(line.c_str()), 3) << "the program's exit status";
  const std::string expected = "a;b\n|\nc\n$(touch\n" + pwned + ")\n`id`\n\"two\nwords\"\n'q'\nx>y\n"
                               "back\\slash\n$HOME\n";
  const std::string got = ReadFile(out);
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  EXPECT_NE(got.find("stdin=/dev/null\n"), std::string::npos) << got;
  EXPECT_FALSE(Exists(pwned));
  EXPECT_FALSE(Exists(dir_ / "y"));
}

TEST_F(ExecTest, WinExecStartsDetachedWithoutWaitingOrLeavingAChild) {
  const std::string rec = Script("Rec.sh");
  const std::string out = dir_ / "detached.txt";
  int before = 0;
  SetBeforeExecHook([&before] { ++before; });
  const std::string line = dir_ / "REC.SH" + " " + out + " arg";
  UINT r = WinExec(line.c_str(), SW_SHOWNORMAL);
  EXPECT_GT(r, 31u);
  EXPECT_EQ(before, 1);
  // The middle process is already reaped and the program is not ours.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string got = AwaitFile(out);
  EXPECT_EQ(got.substr(0, 4), "arg\n");
  EXPECT_NE(got.find("stdin=/dev/null\n"), std::string::npos) << got;
  EXPECT_NE(got.find("stdout=/dev/null\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("ppid=" + std::to_string(getpid()) + "\n"), std::string::npos) << got;
}

TEST_F(ExecTest, FailuresAreToldApart) {
  const std::string plain = Script("plain.txt", "just text\n", 0644);
  const std::string noInterp = Script("broken", "#!/nonexistent/interpreter\n");
  setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
  int before = 0;
  SetBeforeExecHook([&before] { ++before; });
  struct Case {
    std::string line;
    UINT winExec;
    int runAndWait;
  };
  const Case cases[] = {
      {dir_ / "missing arg", 2, -1},
      {"no-such-program-anywhere", 2, -1},
      {"Q:\\prog.exe", 2, -1},
      {"", 2, -1},
      {plain + " arg", 0, -1},  // found, but cannot be run
      {noInterp, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOWNORMAL), c.winExec) << c.line;
    EXPECT_EQ(RunAndWait(c.line.c_str()), c.runAndWait) << c.line;
  }
  EXPECT_EQ(before, 4) << "only the programs that were found were started";
  EXPECT_EQ(WinExec(nullptr, SW_SHOWNORMAL), 2u);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a failed start leaves no child";
}

TEST_F(ExecTest, AHookRecordsInsteadOfStarting) {
  const std::string rec = Script("rec");
  const std::string out = dir_ / "never.txt";
  std::vector<std::pair<std::string, int>> calls;
  SetExecHook([&calls](const std::string& line, int show) {
    calls.emplace_back(line, show);
    return 40 + static_cast<int>(calls.size());
  });
  int before = 0;
  SetBeforeExecHook([&before] { ++before; });
  const std::string line = rec + "  " + out + "  \"x\"";
  EXPECT_EQ(WinExec(line.c_str(), SW_HIDE), 41u);
  EXPECT_EQ(RunAndWait(line.c_str()), 42);
  EXPECT_EQ(WinExec("no-such-program", SW_SHOWNORMAL), 43u);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_pair(line, static_cast<int>(SW_HIDE)));
  EXPECT_EQ(calls[1], std::make_pair(line, static_cast<int>(SW_HIDE)));
  EXPECT_EQ(calls[2].second, SW_SHOWNORMAL);
  EXPECT_EQ(before, 0);
  EXPECT_FALSE(Exists(out));

  SetExecHook(nullptr);
  EXPECT_EQ(RunAndWait(line.c_str()), 3) << "without the hook it runs for real";
  EXPECT_TRUE(Exists(out));
}

// A name that must reach the program whole: blanks, shell words and an
// editor's command syntax are all one argument each.
TEST_F(ExecTest, AnArgumentVectorReachesTheProgramElementByElement) {
  Script("Bin/Rec.sh");
  WriteFile(dir_ / "win.ini", "[Drives]\nC=" + dir_.path() + "\n");
  ReloadDriveMap();
  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  const std::string out = dir_ / "argv.txt";
  const std::string pwned = dir_ / "pw";
  const std::vector<std::string> argv = {
      "C:\\BIN\\REC.SH", out, "my doc.ide", "/x/a.ide +!touch${IFS}" + pwned, "$(touch " + pwned + ")",
      "", " lead and trail ", "tab\there"};

  EXPECT_EQ(RunAndWaitArgv(argv), 3) << "the program's exit status";
  const std::string expected = "my doc.ide\n/x/a.ide +!touch${IFS}" + pwned + "\n$(touch " + pwned +
                               ")\n\n lead and trail \ntab\there\nstdin=/dev/null\n";
  EXPECT_EQ(ReadFile(out).substr(0, expected.size()), expected);

  const std::string detached = dir_ / "detached.txt";
  std::vector<std::string> again = argv;
  again[1] = detached;
  EXPECT_GT(WinExecArgv(again, SW_SHOWNORMAL), 31u);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "nobody's child, as with WinExec";
  EXPECT_EQ(errno, ECHILD);
  const std::string got = AwaitFile(detached);
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  EXPECT_NE(got.find("stdout=/dev/null\n"), std::string::npos) << got;
  EXPECT_FALSE(Exists(pwned));
}

TEST_F(ExecTest, AnArgumentVectorFailsAsItsCommandLineWould) {
  const std::string plain = Script("plain.txt", "just text\n", 0644);
  setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
  int before = 0;
  SetBeforeExecHook([&before] { ++before; });
  struct Case {
    std::vector<std::string> argv;
    UINT winExec;
    int runAndWait;
  };
  const Case cases[] = {
      {{dir_ / "missing", "arg"}, 2, -1},
      {{"no-such-program-anywhere"}, 2, -1},
      {{"Q:\\prog.exe"}, 2, -1},
      {{}, 2, -1},
      {{"", "arg"}, 2, -1},
      {{plain, "arg"}, 0, -1},  // found, but cannot be run
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WinExecArgv(c.argv, SW_SHOWNORMAL), c.winExec) << c.argv.size();
    EXPECT_EQ(RunAndWaitArgv(c.argv), c.runAndWait) << c.argv.size();
    EXPECT_EQ(RunAndWaitInForeground(c.argv, STDIN_FILENO), c.runAndWait) << c.argv.size();
  }
  EXPECT_EQ(before, 3) << "only the program that was found was started";
}

// A program given the terminal keeps the caller's standard streams (an
// editor reads the keys), leads a process group of its own that has the
// terminal while it runs (the terminal's signals reach it, not the
// caller), and its end comes back as RunAndWait tells it.
TEST_F(ExecTest, AProgramInTheForegroundKeepsTheStreamsInAGroupOfItsOwn) {
  const std::string out = dir_ / "fg.txt";
  const std::string script = Script("fg.sh",
                                    "#!/bin/sh\n"
                                    "read -r _ _ _ _ group _ < /proc/$$/stat\n"
                                    "printf '%s %s %s\\n' \"$(readlink /proc/$$/fd/0)\" "
                                    "\"$group\" \"$$\" > \"$1\"\n"
                                    "[ \"$2\" = kill ] && kill -TERM $$\n"
                                    "exit 7\n");
  // Run from a shell on a terminal, the test is its foreground; under a
  // test runner it usually has no terminal, and the groups are left alone.
  const bool ownsTerminal = tcgetpgrp(STDIN_FILENO) == getpgrp();
  EXPECT_EQ(RunAndWaitInForeground({script, out}, STDIN_FILENO), 7);
  char in[256] = {};
  const ssize_t n = readlink("/proc/self/fd/0", in, sizeof in - 1);
  ASSERT_GT(n, 0);
  std::istringstream fields(ReadFile(out));
  std::string input, group, pid;
  fields >> input >> group >> pid;
  EXPECT_EQ(input, std::string(in, static_cast<std::size_t>(n))) << "the caller's standard input";
  if (ownsTerminal) {
    EXPECT_EQ(group, pid) << "the program leads a process group of its own";
    EXPECT_EQ(tcgetpgrp(STDIN_FILENO), getpgrp()) << "the terminal is the caller's again";
  } else {
    EXPECT_EQ(group, std::to_string(getpgrp())) << "without the terminal, no group of its own";
  }
  EXPECT_EQ(RunAndWaitInForeground({script, out, "kill"}, STDIN_FILENO), 128 + SIGTERM);
}

TEST_F(ExecTest, ArgumentVectorHooksSeeTheVectorOrTheJoinedLine) {
  const std::string rec = Script("rec");
  const std::string out = dir_ / "never.txt";
  const std::vector<std::string> argv = {rec, out, "two words"};
  std::vector<std::string> lines;
  SetExecHook([&lines](const std::string& line, int) {
    lines.push_back(line);
    return 40;
  });
  EXPECT_EQ(WinExecArgv(argv, SW_SHOWNORMAL), 40u);
  EXPECT_EQ(RunAndWaitArgv(argv), 40);
  EXPECT_EQ(lines, (std::vector<std::string>(2, rec + " " + out + " two words")));

  std::vector<std::pair<std::vector<std::string>, int>> vectors;
  SetArgvExecHook([&vectors](const std::vector<std::string>& v, int show) {
    vectors.emplace_back(v, show);
    return 50;
  });
  EXPECT_EQ(WinExecArgv(argv, SW_SHOWNORMAL), 50u);
  EXPECT_EQ(RunAndWaitArgv(argv), 50);
  SetArgvExecHook(nullptr);
  ASSERT_EQ(vectors.size(), 2u);
  EXPECT_EQ(vectors[0], std::make_pair(argv, static_cast<int>(SW_SHOWNORMAL)));
  EXPECT_EQ(vectors[1], std::make_pair(argv, static_cast<int>(SW_HIDE)));
  EXPECT_EQ(lines.size(), 2u) << "the vector hook comes first";
  EXPECT_FALSE(Exists(out));
}

TEST_F(ExecTest, AFileArgumentIsTheNativeAbsolutePathSpelledAsOnDisk) {
  WriteFile(dir_ / "Docs/My Doc.IDE", "x");
  WriteFile(dir_ / "Docs/-rf", "x");
  WriteFile(dir_ / "win.ini", "[Drives]\nD=" + dir_.path() + "/Docs\n");
  ReloadDriveMap();
  FlushNameCache();
  ASSERT_EQ(ChangeDirectory((dir_ / "Docs").c_str()), 0);
  const std::string docs = CurrentDirectory();
  struct Case {
    std::string name;
    std::string argument;
  };
  const Case cases[] = {
      {docs + "/my doc.ide", docs + "/My Doc.IDE"},  // lower-cased: the file on disk
      {"my doc.ide", docs + "/My Doc.IDE"},          // relative: made absolute
      {"D:\\MY DOC.IDE", docs + "/My Doc.IDE"},      // through the drive map
      {"-rf", docs + "/-rf"},                        // never an option
      {"+!touch x", docs + "/+!touch x"},            // nor an editor command
      {"../docs/new.lnk", docs + "/../Docs/new.lnk"},  // a new file keeps its name
      {"Q:/a.ide", ""},                              // no such drive
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileArgument(c.name.c_str()), c.argument) << c.name;
  EXPECT_EQ(FileArgument(nullptr), "");
}

}  // namespace
}  // namespace win
