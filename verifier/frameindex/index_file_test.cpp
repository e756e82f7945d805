// The index file: round trip, the older format, stamps and staleness,
// damaged files, and which existing files a build may replace.
#include "verifier/frameindex/index_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "platform/names.h"
#include "platform/sys.h"
#include "verifier/scanner/scanner.h"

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
  // The text's index as a build would never write it: a mark in the
  // reserved field, which nothing interprets.
  static constexpr int Mark = 0x4B4D;
  std::string MarkerIndex() const {
    return "FRM3" + Le16(2) + Record73("A", Offset(0), 0, Mark) + Record73("B", Offset(1), 1, Mark);
  }
  bool MarkerRead() const {
    return frameIndex.FrameCount == 2 && frameIndex.FrameIndex[0].reserved == Mark;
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

// An index current by its stamp is trusted only when its text agrees:
// a frame renamed within the stamp's two seconds must not be found.
TEST_F(IndexFile, ACurrentIndexIsTrustedOnlyWhenItMatchesItsText) {
  const std::string twoFrames = FrameText({"A", "B"});
  const long a = static_cast<long>(twoFrames.find("<FRAME"));
  const long b = static_cast<long>(twoFrames.find("<FRAME", a + 1));
  const std::string index = "FRM3" + Le16(2) + Record73("A", a, 0, Mark) + Record73("B", b, 1, Mark);
  const std::string long70(70, 'q');
  const std::string long64(64, 'Q');
  const std::string longText = FrameText({"A", long70.c_str()});
  struct Case {
    const char* name;
    std::string text;
    std::string index;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"a frame renamed", FrameText({"A", "C"}), index, false},
      {"an offset beside its tag", twoFrames,
       "FRM3" + Le16(2) + Record73("A", a + 1, 0) + Record73("B", b, 1), false},
      {"an offset on another tag", twoFrames,
       "FRM3" + Le16(2) + Record73("A", 0, 0) + Record73("B", b, 1), false},
      {"a number twice", twoFrames,
       "FRM3" + Le16(2) + Record73("A", a, 0) + Record73("B", b, 0), false},
      {"numbers against the offsets", twoFrames,
       "FRM3" + Le16(2) + Record73("A", a, 1) + Record73("B", b, 0), false},
      {"a number beyond the count", twoFrames,
       "FRM3" + Le16(2) + Record73("A", a, 0) + Record73("B", b, 2), false},
      {"a frame added at the end", FrameText({"A", "B", "C"}), index, false},
      {"a frame fewer", FrameText({"A"}) + "<!-- padding padding padding padding -->", index,
       false},
      {"no frames in the index, one in the text", FrameText({"A"}), "FRM3" + Le16(0), false},
      {"labels in another case", twoFrames,
       "FRM3" + Le16(2) + Record73("a", a, 0, Mark) + Record73("b", b, 1, Mark), true},
      {"a FRAME tag in a comment after the last frame",
       twoFrames + "<!-- <FRAME LABEL=\"Z\"> -->\n", index, true},
      {"a label kept to its first 64 characters", longText,
       "FRM3" + Le16(2) + Record73("A", a, 0, Mark) + Record73(long64, b, 1, Mark), true},
      {"no frames at all", "<FILE>text</FILE>\n", "FRM3" + Le16(0), true},
  };
  for (const Case& c : cases) {
    for (const mode_t mode : {mode_t{0644}, mode_t{0444}}) {
      SCOPED_TRACE(std::string(c.name) + (mode == 0444 ? ", read-only" : ", writable"));
      ResetFrameIndex();
      frontEnd_.ClearRecords();
      text_ = c.text;
      ide_ = Ide("doc.ide", text_);
      SetModified(ide_, SomeTime());
      WriteIndex(c.index, SomeTime(), mode);
      const int loaded = LoadFrameIndexFile(text_.data(), ide_.c_str());
      if (c.matches) {
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(ReadFile(index_), c.index) << "read, not rebuilt";
        EXPECT_TRUE(frontEnd_.boxes().empty());
      } else if (mode == 0444) {
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(ReadFile(index_), c.index);
        EXPECT_EQ(Captions(), std::vector<std::string>{"ERROR"});
      } else {
        EXPECT_EQ(loaded, 1);
        EXPECT_NE(ReadFile(index_), c.index) << "trusted although the text disagrees";
        EXPECT_EQ(FindFrame("B", frameIndex.FrameIndex, frameIndex.FrameCount),
                  c.text.find("\"B\"") != std::string::npos ? 1 : 0);
        EXPECT_EQ(FindFrame("C", frameIndex.FrameIndex, frameIndex.FrameCount),
                  c.text.find("\"C\"") != std::string::npos ? 1 : 0);
        EXPECT_EQ(Modified(index_), SomeTime());
      }
    }
  }
}

// The check reads tags with the scanner that a frame walk may be using;
// a SET there (another opener) neither misleads the check nor is undone.
// Tags that read without a warning are read by the skim; one with a
// warning (its box shows) by the scanner itself.
TEST_F(IndexFile, TheCheckAgainstTheTextKeepsTheWalksScannerState) {
  const std::string plain = text_;
  std::string warned = plain;
  warned.insert(warned.find('>', warned.find("<FRAME", warned.find("<FRAME") + 1)),
                " " + std::string(scanner::NameLimit, 'N') + "=1");
  for (const std::string* text : {&plain, static_cast<const std::string*>(&warned)}) {
    SCOPED_TRACE(*text == plain ? "skimmed" : "read by the scanner");
    ResetFrameIndex();
    frontEnd_.ClearRecords();
    text_ = *text;
    ide_ = Ide("doc.ide", text_);
    SetModified(ide_, SomeTime());
    WriteIndex(MarkerIndex(), SomeTime());
    scanner::scan.MarkupStartChar = '{';
    std::strcpy(scanner::scan.AttributeTable.name, "HOTSPOT");
    scanner::scan.AttributeTable.count = 1;
    std::strcpy(scanner::scan.AttributeTable.entries[0].name, "LINK");
    std::strcpy(scanner::scan.AttributeTable.entries[0].value, "#3");
    std::strcpy(scanner::scan.InstructionTable.name, "SET");
    const scanner::ScannerState before = scanner::scan;

    ASSERT_EQ(LoadFrameIndexFile(text_.data(), ide_.c_str()), 1);
    EXPECT_TRUE(MarkerRead());
    EXPECT_EQ(frontEnd_.boxes().empty(), *text == plain);
    EXPECT_EQ(scanner::scan.MarkupStartChar, '{');
    EXPECT_STREQ(scanner::scan.AttributeTable.name, "HOTSPOT");
    EXPECT_EQ(scanner::scan.AttributeTable.count, 1);
    EXPECT_STREQ(scanner::scan.AttributeTable.entries[0].value, "#3");
    EXPECT_STREQ(scanner::scan.InstructionTable.name, "SET");
    EXPECT_EQ(scanner::scan.LastTagStart, before.LastTagStart);
  }
}

// The files in the test's directory whose names start with prefix.
std::vector<std::string> Leftovers(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// A failed piece, close or rename fails the build and leaves the old index
// whole (or no index, when there was none), with no new file left behind.
TEST_F(IndexFile, AFailedWriteOrRenameFailsTheBuildAndLeavesTheOldIndex) {
  text_ = NumberedFrames(600);  // more than one 32,768-byte piece of records
  ide_ = Ide("doc.ide", text_);
  struct Case {
    const char* name;
    win::sys::Call call;
    long nth;
    bool oldIndex;
  };
  const Case cases[] = {
      {"first piece", win::sys::Call::Write, 1, true},
      {"second piece", win::sys::Call::Write, 2, true},
      {"first piece, no index before", win::sys::Call::Write, 1, false},
      {"the rename", win::sys::Call::Rename, 1, true},
      {"the rename, no index before", win::sys::Call::Rename, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(index_.c_str());
    if (c.oldIndex) WriteIndex(MarkerIndex(), SomeTime() - 60, 0640);
    win::FlushNameCache();
    win::sys::FailNth(c.call, c.nth, ENOSPC);
    const int n = BuildFrameIndex(text_.data(), ide_.c_str());
    const bool fired = win::sys::FaultFired();
    win::sys::Reset();
    ASSERT_TRUE(fired);
    EXPECT_EQ(n, 0);
    if (c.oldIndex) {
      EXPECT_EQ(ReadFile(index_), MarkerIndex());
      EXPECT_EQ(Modified(index_), SomeTime() - 60);
    } else {
      EXPECT_FALSE(Exists(index_));
    }
    EXPECT_EQ(Leftovers(dir_.path(), ".doc.FRM"), std::vector<std::string>{});
  }
  // Without a fault the new index takes the old one's place and its mode.
  WriteIndex(MarkerIndex(), SomeTime() - 60, 0640);
  ASSERT_EQ(BuildFrameIndex(text_.data(), ide_.c_str()), 600);
  struct stat st;
  ASSERT_EQ(::stat(index_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(index_).size(), 6u + 600u * 73u);
}

// An index file is never created or replaced through a symbolic link: the
// build fails as when the file cannot be created, and link and target stay.
TEST_F(IndexFile, AnIndexFileIsNeverWrittenThroughASymbolicLink) {
  const std::string elsewhere = Path("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  struct Case {
    const char* name;
    const char* target;
    const char* bytes;  // the target's, or null for none
  };
  const std::string older = "FRM3" + Le16(0);
  const Case cases[] = {
      {"a dangling link", "made.frm", nullptr},
      {"a link to an index", "index.frm", older.c_str()},
      {"a link to another program's file", "notes.txt", "notes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFrameIndex();
    frontEnd_.ClearRecords();
    ::unlink(index_.c_str());
    const std::string target = elsewhere + "/" + c.target;
    if (c.bytes != nullptr) {
      WriteFile(target, c.bytes);
      SetModified(target, SomeTime() - 60);
    }
    ASSERT_EQ(::symlink(target.c_str(), index_.c_str()), 0);
    win::FlushNameCache();

    EXPECT_EQ(Load(ide_), 0);
    EXPECT_EQ(BuildFrameIndex(text_.data(), ide_.c_str()), 0);
    char link[4096] = {};
    ASSERT_GT(::readlink(index_.c_str(), link, sizeof link - 1), 0) << "the link is gone";
    EXPECT_EQ(std::string(link), target);
    if (c.bytes != nullptr) {
      EXPECT_EQ(ReadFile(target), c.bytes);
    } else {
      EXPECT_FALSE(Exists(target)) << "created through the link";
    }
  }
}

// Each new index file in a directory of many entries is added to its cached
// listing, rather than making every later look-up there list it again.
TEST_F(IndexFile, NewIndexFilesInALargeDirectoryDoNotReListIt) {
  // Reached through drive C, which maps to a directory spelt as it is on
  // disk (a load lower-cases the names it is given).
  const std::string big = Path("c/big");
  ASSERT_EQ(::mkdir(big.c_str(), 0755), 0);
  for (int i = 0; i < 3000; ++i) WriteFile(big + "/entry" + std::to_string(i) + ".txt", "");
  constexpr int Documents = 300;
  for (int i = 0; i < Documents; ++i)
    WriteFile(big + "/d" + std::to_string(i) + ".ide", FrameText({"A", "B"}));
  win::FlushNameCache();
  const unsigned long start = win::names::CacheStats().listings;
  for (int i = 0; i < Documents; ++i) {
    ASSERT_EQ(Load("C:/BIG/D" + std::to_string(i) + ".IDE"), 1) << i;
    ASSERT_EQ(frameIndex.FrameCount, 2);
  }
  const unsigned long listings = win::names::CacheStats().listings - start;
  EXPECT_LE(listings, static_cast<unsigned long>(Documents / 10));
  EXPECT_TRUE(Exists(big + "/d299.FRM"));
}

// The index file read back after a build is trusted without a second look
// at the text only when it holds the very records the build made and the
// build's reading showed no box: one put in its place meanwhile is checked
// against the text (and refused), and a build that warned warns again as
// the check reads the frame tags.
TEST_F(IndexFile, TheReadBackAfterABuildIsCheckedUnlessItIsTheBuildItself) {
  static std::string foreign;
  static std::string target;
  foreign = "FRM3" + Le16(2) + Record73("X", Offset(0), 0) + Record73("Y", Offset(1), 1);
  target = index_;
  // Another run's index lands at the name just after this build's rename.
  win::sys::ops().rename = [](const char* from, const char* to) -> int {
    const int renamed = ::rename(from, to);
    if (renamed == 0 && target == to) WriteFile(target, foreign);
    return renamed;
  };
  EXPECT_EQ(Load(ide_), 0);
  win::sys::Reset();
  EXPECT_EQ(frameIndex.FrameCount, 0);
  EXPECT_EQ(ReadFile(index_), foreign);

  // Without anything in between, the build's own index is what the load has.
  ::unlink(index_.c_str());
  win::FlushNameCache();
  frontEnd_.ClearRecords();
  ASSERT_EQ(Load(ide_), 1);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_EQ(FindFrame("B", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_TRUE(Captions().empty());

  // A 33-character attribute name in a FRAME tag: a box at the build and
  // another when the read-back's check reads that tag again.
  const std::string warned = Ide("warned.ide", "<FILE><FRAME LABEL=\"A\" " + std::string(33, 'N') +
                                                   "=\"1\"></FRAME></FILE>");
  frontEnd_.ClearRecords();
  ASSERT_EQ(Load(warned), 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Processing Error", "Processing Error"}));
}

}  // namespace
}  // namespace frameindex::testing
