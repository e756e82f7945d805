// `xrefscan verify --watch` end to end: the command is started on a small
// set, the set is changed as writers change it (a file created, a document
// saved by rename as editors save, a file deleted), and after each change
// the verdicts the watch says appeared and went away are read back and
// compared with a fresh verification of the set as it then stands.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/xrefscan_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::multiset<std::string>;

constexpr const char* kXrefscan = ZUVA_BINARY_DIR "/bin/xrefscan";

class XrefscanWatchTest : public XrefscanFixture {
 protected:
  void WriteSet() {
    Write("docs/a.ide",
          "<FILE>\n"
          "<FRAME LABEL=\"A1\" NEXT=\"A2\">\n"
          "<GRAPHIC BOARDNO=\"pic.bmp\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"A2\" NEXT=\"!b.ide!B9\">\n"
          "</FRAME>\n"
          "</FILE>\n");
    WriteB(false);
  }
  void WriteB(bool withB9) {
    Write("docs/b.ide", std::string("<FILE>\n<FRAME LABEL=\"B1\">\n</FRAME>\n") +
                            (withB9 ? "<FRAME LABEL=\"B9\">\n</FRAME>\n" : "") + "</FILE>\n");
  }

  // Waits (at most 10 s) until the watch's standard output or error holds
  // `count` times what; false when it never did.
  bool WaitFor(const std::string& stream, const std::string& what, std::size_t count = 1) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      if (Count(ReadFile(Path(stream + "w")), what) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // The verdicts the watch stands at: every error line it printed, less
  // those a "gone" note took back.
  Lines WatchState() {
    Lines state;
    const std::string out = ReadFile(Path(".outw"));
    std::size_t at = 0;
    while (at < out.size()) {
      std::size_t end = out.find('\n', at);
      if (end == std::string::npos) break;
      std::string line = out.substr(at, end - at);
      at = end + 1;
      const std::size_t gone = line.find(": note: gone: ");
      if (gone != std::string::npos) {
        auto it = state.find(line.replace(gone, 14, ": error: "));
        if (it != state.end()) state.erase(it);
      } else {
        state.insert(line);
      }
    }
    return state;
  }

  Lines FreshRun() {
    Result r = Verify({"--yes", "--quiet", "docs/a.ide", "docs/b.ide"});
    Lines lines;
    std::size_t at = 0;
    while (at < r.out.size()) {
      std::size_t end = r.out.find('\n', at);
      lines.insert(r.out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(XrefscanWatchTest, ChangesAreVerifiedAgainAndMatchAFreshRun) {
  WriteSet();
  const pid_t watch = Spawn(kXrefscan, {"verify", "--watch", "--yes", "--quiet", "docs/a.ide", "docs/b.ide"},
                            {}, "w");
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(WaitFor(".err", "Ctrl-C ends")) << ReadFile(Path(".errw"));
  EXPECT_EQ(WatchState(), FreshRun());
  EXPECT_EQ(WatchState().size(), 2u);

  // The picture appears.
  Write("docs/pic.bmp", "BM");
  ASSERT_TRUE(WaitFor(".out", "note: gone: NOT FOUND: FILE 'pic.bmp'")) << ReadFile(Path(".outw"));
  EXPECT_TRUE(WaitFor(".err", "1 not found (was 2)")) << ReadFile(Path(".errw"));
  EXPECT_EQ(WatchState(), FreshRun());

  // The other document is saved as editors save: a new file renamed over it.
  WriteFile(Path("docs/.b.ide.swp"), "<FILE>\n<FRAME LABEL=\"B1\">\n</FRAME>\n<FRAME LABEL=\"B9\">\n</FRAME>\n</FILE>\n");
  ASSERT_EQ(std::rename(Path("docs/.b.ide.swp").c_str(), Path("docs/b.ide").c_str()), 0);
  ASSERT_TRUE(WaitFor(".out", "note: gone: NOT FOUND: FRAME '!b.ide!B9'")) << ReadFile(Path(".outw"));
  EXPECT_TRUE(WaitFor(".err", "0 not found (was 1)")) << ReadFile(Path(".errw"));
  EXPECT_EQ(WatchState(), FreshRun());
  EXPECT_TRUE(WatchState().empty());

  // The picture goes away again.
  ASSERT_EQ(std::remove(Path("docs/pic.bmp").c_str()), 0);
  ASSERT_TRUE(WaitFor(".out", "error: NOT FOUND: FILE 'pic.bmp'", 2)) << ReadFile(Path(".outw"));
  EXPECT_TRUE(WaitFor(".err", "1 not found (was 0)")) << ReadFile(Path(".errw"));
  EXPECT_EQ(WatchState(), FreshRun());

  // Its own writes (reports, index files) never start a verification.
  const std::size_t verified = Count(ReadFile(Path(".errw")), "again:");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Count(ReadFile(Path(".errw")), "again:"), verified);

  // A burst of saves is verified once, when it is over.
  for (int i = 0; i < 10; ++i) WriteB(true);
  ASSERT_TRUE(WaitFor(".err", "again:", verified + 1)) << ReadFile(Path(".errw"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Count(ReadFile(Path(".errw")), "again:"), verified + 1) << ReadFile(Path(".errw"));

  ASSERT_EQ(kill(watch, SIGINT), 0);
  Result end = Wait(watch, "w");
  EXPECT_EQ(end.status, 130);
  EXPECT_NE(end.err.find("xrefscan: watch ended: 1 not found"), std::string::npos) << end.err;
}

TEST_F(XrefscanWatchTest, WatchingWithoutAnAnswerToTheOverwriteQuestionIsAUsageError) {
  WriteSet();
  Result r = Verify({"--watch", "docs/a.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("option '--watch' needs --yes or --append"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("docs/a.LNK")));
}

}  // namespace
}  // namespace e2e
