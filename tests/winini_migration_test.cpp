// The move of the KOLBRIN section at xrefscan's start-up, run as a user
// runs it: killed at any moment, or started twice at once, it leaves
// WIN.INI before the move or after it, with every key.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;

const fs::path Xrefscan = fs::path(ZUVA_BINARY_DIR) / "bin/xrefscan";

// A WIN.INI of other programs' sections and an old KOLBRIN section of
// `keys` keys, with CR LF, lone CR and NUL bytes among them.
std::string OldWinIni(int sections, int keys) {
  std::string text = "; WIN.INI\r\n";
  for (int s = 0; s < sections; ++s) {
    text += "[Program" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 10; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s) + "\r\n";
  }
  text += "[KOLBRIN]\r\nApplDir=D:/PROD\r\nOdd=cut\r";
  text += std::string("Nul\0Key=a\0b\r\n", 14);  // moved whole, NULs and all
  for (int k = 0; k < keys; ++k) text += "K" + std::to_string(k) + "=v" + std::to_string(k) + "\r\n";
  text += "[Last]\r\nEnd=1\r\n";
  return text;
}

// Starts `xrefscan verify` on a document that is not there: start-up reads
// (and moves) the settings, then the run fails to load. Returns the pid.
pid_t Start(const fs::path& dir) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int err = open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    setenv("WININI", (dir / "win.ini").c_str(), 1);
    execl(Xrefscan.c_str(), "xrefscan", "verify", "missing.ide", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Files beside WIN.INI other than WIN.INI and the test's own.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "win.ini" && name != ".err") names.push_back(name);
  }
  return names;
}

// The bytes of WIN.INI once start-up has moved KOLBRIN, and how long it took.
std::string MovedOnce(const fs::path& dir, const std::string& old, double* seconds) {
  WriteFile(dir / "win.ini", old);
  const auto start = std::chrono::steady_clock::now();
  const int status = Wait(Start(dir));
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);  // the load fails, not start-up
  const std::string moved = ReadFile(dir / "win.ini");
  EXPECT_EQ(moved.find("[KOLBRIN]"), std::string::npos);
  using namespace std::string_literals;
  EXPECT_NE(moved.find("[Last]\r\nEnd=1\r\n\r\n[ZUVA]\r\nApplDir=D:/PROD\r\nOdd=cut\r\nNul\0Key=a\0b\r\n"s),
            std::string::npos);
  return moved;
}

TEST(WinIniMigration, AKillAtAnyMomentLeavesWinIniBeforeOrAfterTheMove) {
  console_run::TempDir dir;
  const std::string old = OldWinIni(20000, 200000);
  double seconds = 0;
  const std::string moved = MovedOnce(dir.path(), old, &seconds);
  ASSERT_NE(moved, old);

  const int kills = 24;
  int before = 0, after = 0;
  for (int i = 0; i < kills; ++i) {
    SCOPED_TRACE(i);
    WriteFile(dir / "win.ini", old);
    for (const std::string& name : Leftovers(dir.path())) fs::remove(dir / name);
    const pid_t child = Start(dir.path());
    // Spread over the whole start-up and as long again past its end: a
    // loaded machine (the sanitizer suite beside this one) may take
    // longer than the run that was timed.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 2.5 * i / kills));
    kill(child, SIGKILL);
    Wait(child);
    const std::string now = ReadFile(dir / "win.ini");
    if (now == old) {
      ++before;
    } else {
      ++after;
      ASSERT_EQ(now, moved) << "WIN.INI is neither as it was nor as the move leaves it";
    }
  }
  // Each state was seen, so the kills did land inside the move.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);

  // A start-up after a kill finds WIN.INI whole and finishes the move.
  WriteFile(dir / "win.ini", old);
  Wait(Start(dir.path()));
  EXPECT_EQ(ReadFile(dir / "win.ini"), moved);
  EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{});
}

TEST(WinIniMigration, TwoStartUpsAtOnceLoseNoKey) {
  console_run::TempDir dir;
  const std::string old = OldWinIni(2000, 20000);
  double seconds = 0;
  const std::string moved = MovedOnce(dir.path(), old, &seconds);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    WriteFile(dir / "win.ini", old);
    fs::remove(dir / ".err");
    const pid_t first = Start(dir.path());
    const pid_t second = Start(dir.path());
    const int a = Wait(first), b = Wait(second);
    EXPECT_TRUE(WIFEXITED(a) && WEXITSTATUS(a) == 1);
    EXPECT_TRUE(WIFEXITED(b) && WEXITSTATUS(b) == 1);
    // Neither start-up ended with a FATAL ERROR: each found KOLBRIN or
    // the ZUVA the other had just filled.
    EXPECT_EQ(ReadFile(dir / ".err").find("FATAL"), std::string::npos)
        << ReadFile(dir / ".err");
    ASSERT_EQ(ReadFile(dir / "win.ini"), moved);
    EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
