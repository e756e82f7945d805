// An index build under failing system calls: for N = 1, 2, 3 ... the Nth
// write (read, rename, open, status) fails, once or for good, until a load
// runs with no fault at all. Whatever failed, the index file holds its old
// bytes or the new ones whole, a load that succeeds has every frame, and
// the next load without faults rebuilds whatever is not current.
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/sys.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

class IndexBuildFaults : public FrameIndexTest {};

TEST_F(IndexBuildFaults, EveryFailedCallLeavesTheOldIndexOrTheNewOneWhole) {
  constexpr int Frames = 600;  // records in more than one 32,768-byte piece
  std::string text = NumberedFrames(Frames);
  const std::string ide = Ide("doc.ide", text);
  const std::string index = Path("doc.FRM");
  SetModified(ide, SomeTime());
  ASSERT_EQ(Load(ide), 1);
  const std::string fresh = ReadFile(index);
  ASSERT_EQ(fresh.size(), 6u + Frames * 73u);
  // An index of an earlier version of the document, stale by its stamp.
  const std::string old = "FRM3" + Le16(1) + Record73("OLD", 7, 0);

  struct Case {
    const char* name;
    win::sys::Call call;
  };
  const Case calls[] = {
      {"write", win::sys::Call::Write}, {"read", win::sys::Call::Read},
      {"rename", win::sys::Call::Rename}, {"open", win::sys::Call::Open},
      {"fstat", win::sys::Call::Fstat},
  };
  for (const Case& c : calls) {
    for (const bool sticky : {false, true}) {
      bool completed = false;
      for (long n = 1; n <= 400 && !completed; ++n) {
        SCOPED_TRACE(std::string(c.name) + (sticky ? " from call " : " call ") +
                     std::to_string(n));
        ResetFrameIndex();
        frontEnd_.ClearRecords();
        WriteFile(index, old);
        SetModified(index, SomeTime() - 60);
        win::FlushNameCache();
        win::sys::FailNth(c.call, n, EIO, sticky);
        const int loaded = Load(ide);
        const bool fired = win::sys::FaultFired();
        win::sys::Reset();
        completed = !fired;

        const bool there = Exists(index);
        const std::string bytes = there ? ReadFile(index) : std::string();
        EXPECT_TRUE(!there || bytes == old || bytes == fresh) << "a torn index of "
                                                              << bytes.size() << " bytes";
        if (loaded) {
          EXPECT_EQ(frameIndex.FrameCount, Frames);
          EXPECT_EQ(FindFrame("F599", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
          EXPECT_EQ(bytes, fresh);
        } else {
          EXPECT_TRUE(fired) << "a load failed without a fault";
        }
        if (completed) {
          EXPECT_EQ(loaded, 1);
          break;
        }
        // The next load, without faults, has the whole index.
        ResetFrameIndex();
        ASSERT_EQ(Load(ide), 1);
        EXPECT_EQ(frameIndex.FrameCount, Frames);
        EXPECT_EQ(ReadFile(index), fresh);
        EXPECT_EQ(Modified(index), SomeTime());
      }
      EXPECT_TRUE(completed) << c.name << ": no load ran free of faults";
    }
  }
}

}  // namespace
}  // namespace frameindex::testing
