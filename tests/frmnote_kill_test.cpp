// The built frmnote killed at spread-out moments of a run on a large report:
// the report is always its old text or its new text, never a fragment.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;
using Clock = std::chrono::steady_clock;

const fs::path kProgram = fs::path(ZUVA_BINARY_DIR) / "bin" / "frmnote";
const char kTemporary[] = "t916437z.1&2";

// A document of 400 frames, two lines each.
std::string Document() {
  std::string text = "<FILE>\n";
  for (int i = 1; i <= 400; ++i)
    text += "<FRAME LABEL=\"F" + std::to_string(i) + "\">\n<P>text</P>\n";
  return text;
}

// A report of about `size` bytes whose messages point all over the document.
std::string Report(std::size_t size) {
  std::string text;
  text.reserve(size + 200);
  for (unsigned i = 0; text.size() < size; ++i) {
    text += "sgmls: SGML error at doc.ide, line " + std::to_string(i * 7 % 800 + 1) +
            " at \"x\":\n        Something is wrong here, and the line says so at length.\n";
  }
  return text;
}

// Removes what a killed run may leave: the temporary file, and the new
// report file beside the old one that was not yet renamed over it.
void ClearLeftovers(const fs::path& dir) {
  fs::remove(dir / kTemporary);
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".doc.err.", 0) == 0) fs::remove(entry.path());
  }
}

TEST(FrmnoteKillTest, AKilledRunLeavesTheReportOldOrNew) {
  console_run::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path report = dir / "doc.err";
  const fs::path out = dir / ".out", err = dir / ".err";
  const std::vector<std::string> args = {"doc.ide", "doc.err"};
  WriteFile(dir / "doc.ide", Document());
  const std::string before = Report(12 << 20);
  WriteFile(report, before);

  // One whole run gives the new text and how long a run takes here.
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(console_run::Wait(console_run::Start(kProgram, args, dir.path(), out, err)), 0);
  const Clock::duration whole = Clock::now() - start;
  const std::string after = ReadFile(report);
  ASSERT_GT(after.size(), before.size());
  ASSERT_FALSE(fs::exists(dir / kTemporary));

  // Half the kills spread over the whole run, half over its second part,
  // where the report is written.
  constexpr int kKills = 30;
  int old = 0, replaced = 0;
  for (int i = 0; i < kKills; ++i) {
    const double fraction = i < kKills / 2 ? (i + 0.5) / (kKills / 2)
                                           : 0.55 + 0.5 * (i - kKills / 2 + 0.5) / (kKills / 2);
    SCOPED_TRACE("kill " + std::to_string(i) + " at " + std::to_string(fraction) +
                 " of a run");
    WriteFile(report, before);
    ClearLeftovers(dir.path());
    const pid_t child = console_run::Start(kProgram, args, dir.path(), out, err);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(
        std::chrono::duration_cast<Clock::duration>(whole * fraction));
    kill(child, SIGKILL);
    const int status = console_run::Wait(child);

    const std::string now = ReadFile(report);
    const bool isOld = now == before, isNew = now == after;
    EXPECT_TRUE(isOld || isNew) << "the report holds " << now.size() << " bytes, not "
                                << before.size() << " or " << after.size();
    // A run that ended before the kill has annotated the report.
    if (status == 0) {
      EXPECT_TRUE(isNew);
    }
    old += isOld;
    replaced += isNew;
  }
  std::printf("%d kills left the old report, %d the new one\n", old, replaced);
}

}  // namespace
