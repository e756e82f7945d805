// The frame step of a run: which records of the index are walked.
#include "verifier/checks/verify_frame.h"

#include <gtest/gtest.h>

#include "verifier/checks/test_support.h"
#include "verifier/frameindex/frameindex.h"

namespace checks {
namespace {

using namespace checks::testing;

using FrameStepTest = CheckRun;

constexpr const char* kTwoFrames =
    "<FILE><FRAME LABEL=\"ONE\"><HOTSPOT>gone</HOTSPOT></FRAME>"
    "<FRAME LABEL=\"TWO\"></FRAME></FILE>";

frameindex::FrameIndexRecord& RecordOfFrame(int n) {
  for (int i = 0; i < frameindex::frameIndex.FrameCount; ++i)
    if (frameindex::frameIndex.FrameIndex[i].number + 1 == n)
      return frameindex::frameIndex.FrameIndex[i];
  ADD_FAILURE() << "no frame " << n;
  return frameindex::frameIndex.FrameIndex[0];
}

// A record pointing outside the text (a damaged index) is passed over as
// a missing frame; one pointing at the text's very end walks nothing.
TEST_F(FrameStepTest, ARecordOutsideTheTextIsNotWalked) {
  struct Case {
    const char* what;
    bool before;  // -1; otherwise the text's length and delta
    long delta;
    bool walked;
  };
  const Case cases[] = {
      {"before the text", true, 0, false},
      {"one past the end", false, 1, false},
      {"far past the end", false, 1 << 20, false},
      {"at the end", false, 0, true},
  };
  Write("main.ide", kTwoFrames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    afterLoad = [&c] {
      RecordOfFrame(1).offset =
          c.before ? -1
                   : static_cast<std::int32_t>(frameindex::document.DocumentLength + c.delta);
    };
    const std::string walked = c.walked ? FrameHeader("ONE") : "";
    EXPECT_EQ(VerifyAll("main.ide", true), walked + FrameHeader("TWO"));
    EXPECT_EQ(frameErrors, c.walked ? (std::vector<int>{0, 0}) : (std::vector<int>{0}));
    frameindex::ResetFrameIndex();  // the kept document holds the damaged records
    ASSERT_NE(frameindex::InitFrameIndex(), 0);
  }
}

}  // namespace
}  // namespace checks
