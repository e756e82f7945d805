// The built charmill killed at spread-out moments of a run: charactr.dat is
// always the previous table or the whole new one. The list comes through a
// FIFO that the test fills piece by piece, so the kills land while the table
// is being written as well as around its end.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;
using Clock = std::chrono::steady_clock;

const fs::path kProgram = fs::path(ZUVA_BINARY_DIR) / "bin" / "charmill";

// As many entities as the table's header can count.
std::string LongList() {
  std::string list;
  char line[16];
  for (int i = 0; i < 32767; ++i) {
    std::snprintf(line, sizeof line, "e%-7d%03d\n", i, i % 256);
    list += line;
  }
  return list;
}

// Opens the FIFO for writing once the program has opened it for reading;
// -1 when it does not within a few seconds.
int OpenWriteEnd(const fs::path& fifo) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);  // blocking writes from here on
      return fd;
    }
    if (errno != ENXIO) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

void ClearLeftovers(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".charactr.dat.", 0) == 0) fs::remove(entry.path());
  }
}

TEST(CharmillKillTest, AKilledRunLeavesTheTableOldOrNew) {
  signal(SIGPIPE, SIG_IGN);  // a killed reader must not end the test
  console_run::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path list = dir / "charactr.lst", table = dir / "charactr.dat";
  const fs::path out = dir / ".out", err = dir / ".err";

  WriteFile(list, "amp     038\napos    039\n");
  ASSERT_EQ(console_run::Run(kProgram, {}, dir.path()).status, 0);
  const std::string before = ReadFile(table);
  const std::string text = LongList();
  WriteFile(list, text);
  ASSERT_EQ(console_run::Run(kProgram, {}, dir.path()).status, 0);
  const std::string after = ReadFile(table);
  ASSERT_EQ(after.size(), 10u * 32768);

  fs::remove(list);
  ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  constexpr int kPieces = 40;
  const std::size_t piece = text.size() / kPieces + 1;
  constexpr int kKills = 30;
  int old = 0, replaced = 0;
  for (int i = 0; i < kKills; ++i) {
    // Two thirds of the kills while the list is still coming in, the rest
    // at growing delays after its end, around the flush and the rename.
    const bool whileWriting = i < 20;
    const int pieces = whileWriting ? i * kPieces / 20 : kPieces;
    const auto delay = std::chrono::microseconds(whileWriting ? 2000 : (i - 20) * 700);
    SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(pieces) + " pieces");
    WriteFile(table, before);
    ClearLeftovers(dir.path());

    const pid_t child = console_run::Start(kProgram, {}, dir.path(), out, err);
    ASSERT_GT(child, 0);
    const int fd = OpenWriteEnd(list);
    ASSERT_GE(fd, 0);
    for (int p = 0; p < pieces; ++p) {
      std::size_t at = p * piece;
      if (at >= text.size()) break;
      std::size_t size = std::min(piece, text.size() - at);
      if (write(fd, text.data() + at, size) != static_cast<ssize_t>(size)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    if (!whileWriting) close(fd);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    const int status = console_run::Wait(child);
    if (whileWriting) close(fd);

    const std::string now = ReadFile(table);
    const bool isOld = now == before, isNew = now == after;
    EXPECT_TRUE(isOld || isNew) << "the table holds " << now.size() << " bytes, not "
                                << before.size() << " or " << after.size();
    if (status == 0) {
      EXPECT_TRUE(isNew);
    }
    old += isOld;
    replaced += isNew;
  }
  std::printf("%d kills left the old table, %d the new one\n", old, replaced);
}

}  // namespace
