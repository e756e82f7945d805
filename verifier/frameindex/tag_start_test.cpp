// The scanner's LastTagStart points into the text that was current when a
// walk left it. A load makes another text current (and may free the old
// one), so nothing the load does may read through it, and no later walk
// may find it there: a markup warning would read from the old text up to
// the new position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace frameindex::testing {
namespace {

class TagStart : public FrameIndexTest {
 protected:
  ~TagStart() override { scanner::SetWarningSink(nullptr); }
  // A walk's last tag, in a text that is not the one about to be loaded.
  char walked_[16] = "<OLD TAG ";
};

TEST_F(TagStart, TheIndexBuildNeverSeesTheWalksLastTag) {
  // An instruction that the text ends in, before the first tag: W0008 and
  // the end, both while the index is built, before the build has read a
  // start tag of its own (an instruction sets no tag start).
  std::vector<const char*> seen;
  scanner::SetWarningSink(
      [&](const scanner::Warning&) { seen.push_back(scanner::scan.LastTagStart); });
  const std::string ide = Ide("doc.ide", "<?PLAY SOUND=\"a.wav\" ");
  scanner::scan.LastTagStart = walked_;
  EXPECT_THROW(Load(ide), win::ProgramExit);
  ASSERT_EQ(seen.size(), 2u);
  for (const char* at : seen) EXPECT_NE(at, walked_);
}

TEST_F(TagStart, ALoadLeavesNoTagStartOfAnotherText) {
  const std::string ide = Ide("doc.ide", FrameText({"One", "Two"}));
  for (int round = 0; round < 2; ++round) {  // built, then served kept
    SCOPED_TRACE(round);
    scanner::scan.LastTagStart = walked_;
    ASSERT_EQ(Load(ide), 1);
    EXPECT_EQ(scanner::scan.LastTagStart, nullptr);
    WaitUntilSettled(ide);
  }
}

}  // namespace
}  // namespace frameindex::testing
