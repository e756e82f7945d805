// Several processes building and reading the same index file at once, as
// two runs on one document set do: a reader never meets a torn file, and no
// build or load fails because another one is under way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

class IndexBuildConcurrency : public FrameIndexTest {};

constexpr int Frames = 600;
constexpr int Processes = 4;
constexpr int Rounds = 40;

// One process's share: builds, reads and whole loads in turn. Returns the
// number of them that failed or found other than every frame.
int Hammer(const std::string& ide, int seed) {
  std::string text = NumberedFrames(Frames);
  std::vector<char> name(ide.begin(), ide.end());
  name.push_back('\0');
  int failures = 0;
  for (int round = 0; round < Rounds; ++round) {
    ResetFrameIndex();
    if (!InitFrameIndex()) return Rounds;
    int got = 0;
    switch ((round + seed) % 3) {
      case 0: got = BuildFrameIndex(text.data(), ide.c_str()) == Frames; break;
      case 1: got = LoadFrameIndexFile(text.data(), ide.c_str()); break;
      default: {
        std::vector<char> copy = name;
        got = LoadIdeFile(copy.data());
        break;
      }
    }
    if (!got || frameIndex.FrameCount != Frames ||
        FindFrame("F599", frameIndex.FrameIndex, frameIndex.FrameCount) != 1)
      ++failures;
  }
  return failures;
}

TEST_F(IndexBuildConcurrency, BuildsAndLoadsOfOneIndexAtOnceNeverFailOrSeeATornFile) {
  const std::string ide = Ide("doc.ide", NumberedFrames(Frames));
  SetModified(ide, SomeTime());
  ASSERT_EQ(Load(ide), 1);  // an index file to read from the start

  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(60);  // a child that hangs ends, and fails the test
      const int failures = Hammer(ide, p);
      const bool boxes = !frontEnd_.boxes().empty();
      ::_exit(failures == 0 && !boxes ? 0 : 10 + (failures > 100 ? 100 : failures));
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "a process was killed (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failures + 10, or 10 for boxes shown";
  }
  ResetFrameIndex();
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(frameIndex.FrameCount, Frames);
  EXPECT_EQ(ReadFile(Path("doc.FRM")).size(), 6u + Frames * 73u);
}

}  // namespace
}  // namespace frameindex::testing
