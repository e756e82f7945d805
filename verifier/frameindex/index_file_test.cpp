// The index file: round trip, the older format, stamps and staleness,
// damaged files, and which existing files a build may replace.
#include "verifier/frameindex/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

class IndexFile : public FrameIndexTest {
 protected:
  // doc.ide with two frames, A and B, stamped with SomeTime().
  void SetUp() override {
    text_ = FrameText({"A", "B"});
    ide_ = Ide("doc.ide", text_);
    index_ = Path("doc.FRM");
    SetModified(ide_, SomeTime());
  }
  void WriteIndex(const std::string& bytes, long long modified, mode_t mode = 0644) {
    ::chmod(index_.c_str(), 0644);
    WriteFile(index_, bytes);
    SetMode(index_, mode);
    SetModified(index_, modified);
    win::FlushNameCache();
  }
  long Offset(int frame) const {
    std::size_t at = text_.find("<FRAME");
    for (int i = 0; i < frame; ++i) at = text_.find("<FRAME", at + 1);
    return static_cast<long>(at);
  }
  // An index that a build would never write: one frame called MARKER.
  std::string MarkerIndex() const { return "FRM3" + Le16(1) + Record73("MARKER", Offset(0), 0); }
  bool MarkerRead() const {
    return FindFrame("MARKER", frameIndex.FrameIndex, frameIndex.FrameCount) == 1;
  }
  std::string RebuiltIndex() const {
    return "FRM3" + Le16(2) + Record73("A", Offset(0), 0) + Record73("B", Offset(1), 1);
  }

  std::string text_, ide_, index_;
};

TEST_F(IndexFile, ABuiltIndexReadsBackRecordForRecord) {
  const std::string long64(64, 'L');
  text_ = FrameText({"Intro", "Contents", nullptr, "b", "a", long64.c_str(), "Z9", "m-1",
                     "Glossary", "x.y", "End", "Appendix"});
  ide_ = Ide("twelve.ide", text_);
  ASSERT_EQ(BuildFrameIndex(text_.data(), ide_.c_str()), 12);
  std::vector<FrameIndexRecord> built(frameIndex.FrameIndex, frameIndex.FrameIndex + 12);
  std::memset(frameIndex.FrameIndex, 0x55, 12 * sizeof(FrameIndexRecord));
  frameIndex.FrameCount = 0;
  frameIndex.LabelCompareLength = 16;

  ASSERT_EQ(LoadFrameIndexFile(text_.data(), ide_.c_str()), 1);
  EXPECT_EQ(frameIndex.FrameCount, 12);
  EXPECT_EQ(frameIndex.LabelCompareLength, 64);
  EXPECT_EQ(std::memcmp(frameIndex.FrameIndex, built.data(), 12 * sizeof(FrameIndexRecord)), 0);
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

TEST_F(IndexFile, AMissingIndexFileIsNoIndexAndNoMessage) {
  EXPECT_EQ(LoadFrameIndexFile(text_.data(), ide_.c_str()), 0);
  EXPECT_FALSE(Exists(index_));
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

TEST_F(IndexFile, TheOlderFormatIsReadConvertedAndComparedOverSixteenCharacters) {
  text_ = FrameText({"Intro", "A very long label beyond 16"});
  ide_ = Ide("doc.ide", text_);
  SetModified(ide_, SomeTime());
  const std::string older = "KOL2" + Le16(2) + Record25("A VERY LONG LABE", Offset(1), 1, 7) +
                            Record25("INTRO", Offset(0), 0, 9);
  WriteIndex(older, SomeTime());

  ASSERT_EQ(Load(ide_), 1);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_EQ(frameIndex.LabelCompareLength, 16);
  const FrameIndexRecord& first = frameIndex.FrameIndex[0];
  EXPECT_STREQ(first.label, "A VERY LONG LABE");
  EXPECT_EQ(+first.offset, Offset(1));
  EXPECT_EQ(+first.number, 1);
  EXPECT_EQ(+first.reserved, 7);
  EXPECT_STREQ(frameIndex.FrameIndex[1].label, "INTRO");
  EXPECT_EQ(+frameIndex.FrameIndex[1].reserved, 9);
  EXPECT_EQ(FindFrame("a very long label beyond 16", frameIndex.FrameIndex, 2), 1);
  EXPECT_EQ(FindFrame("A very long labeX and more", frameIndex.FrameIndex, 2), 1);
  EXPECT_EQ(FindFrame("A very long lab", frameIndex.FrameIndex, 2), 0);
  EXPECT_EQ(ReadFile(index_), older);  // read, not rewritten

  // Once stale it is replaced by an FRM3 file.
  SetModified(ide_, SomeTime() + 60);
  ResetFrameIndex();
  ASSERT_EQ(Load(ide_), 1);
  EXPECT_EQ(ReadFile(index_).substr(0, 4), "FRM3");
  EXPECT_EQ(frameIndex.LabelCompareLength, 64);
}

TEST_F(IndexFile, StampsAndTheReadOnlyRuleDecideBetweenReadingAndRebuilding) {
  struct Case {
    const char* name;
    long long shift;  // the index file's stamp against the IDE file's, in seconds
    mode_t mode;
    bool stale;
    int loaded;
    bool read;  // the index file's own records were used
  };
  const Case cases[] = {
      {"equal, writable", 0, 0644, false, 1, true},
      {"older, writable", -3600, 0644, true, 1, false},
      {"newer, writable", 3600, 0644, true, 1, false},
      {"equal, read-only", 0, 0444, false, 1, true},
      {"newer, read-only", 3600, 0444, false, 1, true},
      {"older, read-only", -3600, 0444, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFrameIndex();
    frontEnd_.ClearRecords();
    WriteIndex(MarkerIndex(), SomeTime() + c.shift, c.mode);
    EXPECT_EQ(IndexFileIsStale(ide_.c_str(), index_.c_str()), c.stale);

    EXPECT_EQ(Load(ide_), c.loaded);
    if (c.read) {
      EXPECT_TRUE(MarkerRead());
      EXPECT_EQ(ReadFile(index_), MarkerIndex());
    } else if (c.loaded) {
      EXPECT_FALSE(MarkerRead());
      EXPECT_EQ(ReadFile(index_), RebuiltIndex());
      EXPECT_EQ(Modified(index_), SomeTime());  // stamped with the IDE file's date and time
    } else {
      EXPECT_EQ(ReadFile(index_), MarkerIndex());
      ASSERT_EQ(frontEnd_.boxes().size(), 1u);
      EXPECT_EQ(frontEnd_.boxes()[0].text, "Could not generate frame index file");
      EXPECT_EQ(frontEnd_.boxes()[0].caption, "ERROR");
    }
    if (c.loaded) {
      EXPECT_TRUE(frontEnd_.boxes().empty());
    }
  }
}

TEST_F(IndexFile, SetTimeStampGivesTheIndexTheIdeFilesStampOrSaysWhyNot) {
  WriteIndex(MarkerIndex(), SomeTime() + 7200);
  SetTimeStamp(ide_.c_str(), index_.c_str());
  EXPECT_EQ(Modified(index_), SomeTime());
  EXPECT_FALSE(IndexFileIsStale(ide_.c_str(), index_.c_str()));
  EXPECT_TRUE(frontEnd_.boxes().empty());

  SetModified(index_, SomeTime() + 7200);
  SetTimeStamp(Path("missing.ide").c_str(), index_.c_str());
  EXPECT_EQ(Modified(index_), SomeTime() + 7200);
  ASSERT_EQ(frontEnd_.boxes().size(), 1u);
  EXPECT_EQ(frontEnd_.boxes()[0].text, "fdate=0  ftime=0");
  EXPECT_EQ(frontEnd_.boxes()[0].caption, "SetTimeStamp getftime error");
}

// A current-looking index file that does not hold a whole, sound index is
// rebuilt, or, when it is read-only, the load fails; nothing is taken from it.
TEST_F(IndexFile, DamagedIndexFilesAreRebuiltOrFailTheLoadWhenReadOnly) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"negative count", "FRM3" + Le16(0xFFFF) + Record73("A", Offset(0), 0)},
      {"count over 32,000", "FRM3" + Le16(32001) + Record73("A", Offset(0), 0)},
      {"count beyond the file",
       "FRM3" + Le16(5) + Record73("A", Offset(0), 0) + Record73("B", Offset(1), 1)},
      {"label without its NUL", "FRM3" + Le16(1) + Record73(std::string(65, 'A'), Offset(0), 0)},
      {"older label without its NUL", "KOL2" + Le16(2) +
                                          Record25(std::string(17, 'A'), Offset(0), 0) +
                                          Record25("B", Offset(1), 1)},
      {"place beyond the text", "FRM3" + Le16(1) + Record73("A", 1L << 20, 0)},
      {"negative place", "FRM3" + Le16(1) + Record73("A", -5, 0)},
      {"header cut short", "FRM"},
  };
  for (const Case& c : cases) {
    for (const mode_t mode : {mode_t{0644}, mode_t{0444}}) {
      SCOPED_TRACE(std::string(c.name) + (mode == 0444 ? ", read-only" : ", writable"));
      ResetFrameIndex();
      frontEnd_.ClearRecords();
      WriteIndex(c.bytes, SomeTime(), mode);
      const int loaded = Load(ide_);
      EXPECT_TRUE(frontEnd_.boxes().empty());
      if (mode == 0444) {
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(ReadFile(index_), c.bytes);
      } else {
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(frameIndex.FrameCount, 2);
        EXPECT_EQ(ReadFile(index_), RebuiltIndex());
      }
    }
  }
}

TEST_F(IndexFile, ABuildReplacesOnlyFilesThatAreOrMayBeFrameIndexes) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"an FRM3 file", MarkerIndex(), 0644, true},
      {"a torn FRM3 file", "FRM3" + Le16(9), 0644, true},
      {"an empty file", "", 0644, true},
      {"five bytes", "abcde", 0644, true},
      {"an older index of its count", "KOL2" + Le16(2) + std::string(50, 'x'), 0644, true},
      {"another program's notes", "Meeting notes: frames and labels.\n", 0644, false},
      {"one byte more than an older index", "KOL2" + Le16(2) + std::string(51, 'x'), 0644, false},
      {"a negative older count", "KOL2" + Le16(0xFFFF), 0644, false},
      {"a read-only FRM3 file", MarkerIndex(), 0444, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(c.bytes, SomeTime() - 60, c.mode);
    EXPECT_EQ(IndexFileMayBeReplaced(index_.c_str()), c.replaced);
    const int n = BuildFrameIndex(text_.data(), ide_.c_str());
    if (c.replaced) {
      EXPECT_EQ(n, 2);
      EXPECT_EQ(ReadFile(index_), RebuiltIndex());
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(ReadFile(index_), c.bytes);
      EXPECT_EQ(Modified(index_), SomeTime() - 60);
    }
  }
}

TEST_F(IndexFile, ALoadBesideAnotherProgramsFileFailsAndLeavesTheFile) {
  const std::string notes = "Meeting notes: frames and labels.\n";
  WriteIndex(notes, SomeTime() - 60);
  EXPECT_EQ(Load(ide_), 0);
  EXPECT_EQ(ReadFile(index_), notes);
  EXPECT_EQ(Captions(), std::vector<std::string>{"ERROR"});
}

}  // namespace
}  // namespace frameindex::testing
