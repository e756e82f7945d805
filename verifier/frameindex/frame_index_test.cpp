// The frame index block, the build from a text, and the duplicate-label
// warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "verifier/support/support.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "verifier/scanner/scanner.h"

namespace frameindex::testing {
namespace {

// Runs the frame index build on texts made up in the tests and checks what it leaves behind: the
// records in the global frameIndex, the index file, the recorded message boxes and the scanner's
// state. Build calls BuildFrameIndex on the fixture's own copy of the text, so a record's offset
// can be followed back into text_. The index is global, so a second build in one test reuses the
// same block and Labels reads what the last one left. For the larger label sets the expected order
// comes from app::CompareChars or app::SortRecords, not from the build's own key sort.
class FrameIndexBuild : public FrameIndexTest {
 protected:
  // Builds the index of text as the IDE file name; text stays alive in
  // text_ for the offsets to be checked.
  int Build(const std::string& name, const std::string& text) {
    // The build takes a writable pointer and measures every offset from it, so it gets this member
    // rather than the caller's text, which may be a temporary.
    text_ = text;
    const std::string ide = Ide(name, text);
    // A result of 0 stands for a text without frames as well as for a failure, so the tests that
    // expect 0 also look at the index file.
    return BuildFrameIndex(text_.data(), ide.c_str());
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    // At most 64 characters are copied into a zeroed field of 65 bytes, so a built label always
    // ends in a NUL and can be read as a C string.
    for (int i = 0; i < frameIndex.FrameCount; ++i) out.push_back(frameIndex.FrameIndex[i].label);
    return out;
  }
  std::string text_;
};

TEST_F(FrameIndexBuild, BlockStartsAtOneHundredAndGrowsToThirtyTwoThousandAtMost) {
  EXPECT_EQ(frameIndex.FrameIndexCapacity, 100);
  int grown = 0;
  while (GrowFrameIndex()) ++grown;
  // From 100 to 32000 in steps of 100 is 31900 / 100 = 319 growths; the next would ask for 32100
  // and is refused.
  EXPECT_EQ(grown, 319);
  EXPECT_EQ(frameIndex.FrameIndexCapacity, 32000);
  // The records survive the moves of the block.
  std::memcpy(frameIndex.FrameIndex[31999].label, "LAST", 5);
  // The limit is checked before the block is moved, so a refused growth leaves the block, its
  // capacity and its last record as they were.
  EXPECT_EQ(GrowFrameIndex(), 0);
  EXPECT_EQ(frameIndex.FrameIndexCapacity, 32000);
  EXPECT_STREQ(frameIndex.FrameIndex[31999].label, "LAST");
}

TEST_F(FrameIndexBuild, RecordsHoldUpperCasedLabelsPlacesAndNumbersSortedByLabel) {
  const std::string long70(70, 'q');
  const int n = Build("doc.ide", FrameText({"zeta", "Alpha", nullptr, long70.c_str(), "mid-1.x"}));
  ASSERT_EQ(n, 5);
  EXPECT_EQ(frameIndex.FrameCount, 5);
  EXPECT_EQ(frameIndex.LabelCompareLength, 64);
  // The label of 70 characters is cut to 64, and the missing label is stored as an empty one,
  // which sorts first because its NUL counts as 0.
  EXPECT_EQ(Labels(),
            (std::vector<std::string>{"", "ALPHA", "MID-1.X", std::string(64, 'Q'), "ZETA"}));
  // Every record names its own FRAME tag, in document order by number.
  for (int i = 0; i < n; ++i) {
    const FrameIndexRecord& r = frameIndex.FrameIndex[i];
    ASSERT_GE(+r.offset, 0);
    EXPECT_EQ(text_.compare(static_cast<std::size_t>(r.offset), 6, "<FRAME"), 0);
    // The number is the tag's position in the text, counted from 0, so it must equal the count of
    // FRAME tags that start before this record's offset.
    int before = 0;
    for (std::size_t at = text_.find("<FRAME"); at < static_cast<std::size_t>(r.offset);
         at = text_.find("<FRAME", at + 1))
      ++before;
    EXPECT_EQ(+r.number, before) << r.label;
  }
  EXPECT_EQ(+frameIndex.FrameIndex[0].number, 2);  // the frame without a label
}

// Labels that agree over whole eight-byte runs, end inside or at the edge
// of one, or hold bytes of 128 and above (which sort before ASCII).
TEST_F(FrameIndexBuild, RecordsSortAsCompareCharsOrdersTheirLabels) {
  // The sort key holds 16 bytes of a label. The pair ending in 8 and 9 differs in the last of
  // them, while the two labels of 40 characters differ only in their last byte and need the
  // comparison behind the key. The byte E9 is -23 as a signed number, below the NUL's 0, so
  // "A\xE9" comes before "A". Lower-case letters are left out, since the build would change them
  // and the list is compared as written.
  const std::vector<std::string> labels = {"ABCDEFGH",
                                           "ABCDEFGHI",
                                           "ABCDEFG",
                                           "ABCDEFGH12345678",
                                           "ABCDEFGH1234567",
                                           "ABCDEFGH12345679",
                                           "\xE9T\xE9",
                                           "A\xE9",
                                           "A",
                                           "ABCDEFGHABCDEFGHABCDEFGHABCDEFGHABCDEFGH",
                                           "ABCDEFGHABCDEFGHABCDEFGHABCDEFGHABCDEFGI",
                                           std::string(64, 'Z'),
                                           std::string(63, 'Z'),
                                           std::string(63, 'Z') + "Y",
                                           "LOAD-F10",
                                           "LOAD-F9",
                                           "LOAD-F100",
                                           "LOAD-F1"};
  std::vector<const char*> raw;
  for (const std::string& l : labels) raw.push_back(l.c_str());
  ASSERT_EQ(Build("order.ide", FrameText(raw)), static_cast<int>(labels.size()));
  std::vector<std::string> expected = labels;
  // No two of these labels are equal, so an unstable sort still has just one possible result.
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return app::CompareChars(a.c_str(), b.c_str(), 64) < 0;
  });
  EXPECT_EQ(Labels(), expected);
}

// Equal labels come out in the order in which the record sort itself would
// leave them, from the records in document order: the index file of a
// document with repeated labels is the same whatever the build sorts.
TEST_F(FrameIndexBuild, RepeatedLabelsKeepTheOrderOfTheRecordSort) {
  const std::string head(16, 'H');
  const std::string over64(64, 'L');
  // Several entries become equal once stored: "a" and "A", "b" and "B", head with "x" or "X", and
  // the two long ones, whose last character falls past the 64 kept. The bare head fills the 16 key
  // bytes without a NUL, so it ties with its longer forms until the rest is compared; the head of
  // 15 characters ends inside the key.
  const std::vector<std::string> pattern = {"b",         "A",           "a",          head,
                                            head + "x",  head + "X",    head + "y",   "",
                                            "\xE9",      over64 + "1",  over64 + "2", "B",
                                            head.substr(0, 15)};
  std::vector<std::string> labels;
  // 7 and 13 share no factor, so each run of 13 labels uses every pattern once, and i / 13 shifts
  // the order from one run to the next.
  for (int i = 0; i < 150; ++i) labels.push_back(pattern[(i * 7 + i / 13) % pattern.size()]);
  std::vector<const char*> raw;
  for (const std::string& l : labels) raw.push_back(l.c_str());
  const int n = Build("repeats.ide", FrameText(raw));
  ASSERT_EQ(n, static_cast<int>(labels.size()));

  std::vector<FrameIndexRecord> byNumber(frameIndex.FrameIndex, frameIndex.FrameIndex + n);
  // The numbers are unique and follow the text, so sorting by them restores the order the records
  // had before the build sorted them. The record sort must start from that order, because its
  // input decides where equal labels end up.
  std::sort(byNumber.begin(), byNumber.end(),
            [](const FrameIndexRecord& a, const FrameIndexRecord& b) { return a.number < b.number; });
  // CompareLabels reads the global LabelCompareLength, which the build has just set to 64, so this
  // has to come after Build.
  app::SortRecords(byNumber.data(), static_cast<win::DWORD>(n), RecordSize, 0, CompareLabels);
  std::vector<int> expected, built;
  for (int i = 0; i < n; ++i) {
    expected.push_back(byNumber[static_cast<std::size_t>(i)].number);
    built.push_back(frameIndex.FrameIndex[i].number);
  }
  EXPECT_EQ(built, expected);
}

// Thousands of labels, none repeated, that share runs of 16 bytes and more
// or hold bytes above 127: the records come out byte for byte as the
// record sort leaves them.
TEST_F(FrameIndexBuild, ManyDistinctLabelsComeOutAsTheRecordSortLeavesThem) {
  const std::vector<std::string> heads = {"", std::string(16, 'P'), std::string(40, 'Q') + "-",
                                          "\xE9", "a"};
  std::vector<std::string> labels;
  // 3001 is prime and i stays below it, so no number comes up twice, and no head ends in a digit
  // that could blur two labels into one.
  for (int i = 0; i < 3000; ++i)
    labels.push_back(heads[static_cast<std::size_t>(i * 7) % heads.size()] +
                     std::to_string((i * 7919) % 3001));
  std::vector<const char*> raw;
  for (const std::string& l : labels) raw.push_back(l.c_str());
  const int n = Build("many.ide", FrameText(raw));
  ASSERT_EQ(n, static_cast<int>(labels.size()));

  std::vector<FrameIndexRecord> byNumber(frameIndex.FrameIndex, frameIndex.FrameIndex + n);
  std::sort(byNumber.begin(), byNumber.end(),
            [](const FrameIndexRecord& a, const FrameIndexRecord& b) { return a.number < b.number; });
  app::SortRecords(byNumber.data(), static_cast<win::DWORD>(n), RecordSize, 0, CompareLabels);
  // Whole records are compared, including the zeros behind each label, so a record moved only in
  // part would show up here.
  EXPECT_EQ(Bytes(frameIndex.FrameIndex, static_cast<std::size_t>(n) * RecordSize),
            Bytes(byNumber.data(), static_cast<std::size_t>(n) * RecordSize));
  // Strictly rising labels confirm that none repeats, so the order expected above is the only one
  // possible.
  for (int i = 1; i < n; ++i)
    ASSERT_LT(CompareLabels(frameIndex.FrameIndex[i - 1].label, frameIndex.FrameIndex[i].label), 0);
}

TEST_F(FrameIndexBuild, IndexFileHoldsMagicCountAndTheSortedRecordsAndNothingElse) {
  const std::string text = "<FILE>\n<FRAME LABEL=b>x</FRAME>\n<FRAME LABEL=a>y</FRAME>\n";
  ASSERT_EQ(Build("doc.ide", text), 2);
  const std::string bytes = ReadFile(Path("doc.FRM"));
  const long offsetOfB = static_cast<long>(text.find("<FRAME"));
  const long offsetOfA = static_cast<long>(text.find("<FRAME", offsetOfB + 1));
  // The count follows the four magic characters in two bytes, then come 73 bytes a record. A is
  // first with number 1 and offset 32, B second with number 0 and offset 7, so the file holds 6 +
  // 2 * 73 = 152 bytes.
  EXPECT_EQ(bytes, "FRM3" + Le16(2) + Record73("A", offsetOfA, 1) + Record73("B", offsetOfB, 0));
}

TEST_F(FrameIndexBuild, TheHundredthFrameGrowsTheBlockAtOnce) {
  struct Case {
    int frames;
    int capacity;
  };
  // The block keeps room for one record more than the count: 99 frames need 100 places and fit,
  // while 100 need 101, which rounds up to 200.
  for (const Case& c : {Case{99, 100}, Case{100, 200}, Case{199, 200}, Case{200, 300}}) {
    // A block is kept from build to build and never shrinks, so each case starts again from a new
    // one of 100.
    ResetFrameIndex();
    ASSERT_NE(InitFrameIndex(), 0);
    EXPECT_EQ(Build("doc.ide", NumberedFrames(c.frames)), c.frames);
    EXPECT_EQ(frameIndex.FrameIndexCapacity, c.capacity) << c.frames << " frames";
  }
}

TEST_F(FrameIndexBuild, AtMost31999FramesAreIndexed) {
  ASSERT_EQ(Build("max.ide", NumberedFrames(31999)), 31999);
  EXPECT_EQ(frameIndex.FrameIndexCapacity, 32000);
  EXPECT_EQ(ReadFile(Path("max.FRM")).size(), 6u + 31999u * 73u);

  // The 32000th frame fails the build before any file is written and before FrameCount is set,
  // though the records in the block have been overwritten by then.
  EXPECT_EQ(Build("over.ide", NumberedFrames(32000)), 0);
  EXPECT_FALSE(Exists(Path("over.FRM")));
  EXPECT_EQ(frameIndex.FrameCount, 31999);  // left as it was
}

TEST_F(FrameIndexBuild, ATextWithoutFramesWritesAnEmptyIndexAndReturnsZero) {
  EXPECT_EQ(Build("none.ide", "<FILE>just text</FILE>"), 0);
  EXPECT_EQ(frameIndex.FrameCount, 0);
  // The file, six bytes long, is what tells this 0 from that of a failed build.
  EXPECT_EQ(ReadFile(Path("none.FRM")), "FRM3" + Le16(0));
}

TEST_F(FrameIndexBuild, OneBoxForEveryLabelThatRepeatsTheOneBeforeIt) {
  struct Case {
    std::vector<const char*> labels;
    std::vector<std::string> named;
  };
  // Repeats are looked for after the sort, so "x", "y", "X", "Y" become X, X, Y, Y and give a box
  // for each pair. Boxes name the stored label, in upper case.
  const std::vector<Case> cases = {
      {{"Intro", "INTRO", "other"}, {"INTRO"}}, {{"a", "A", "a"}, {"A", "A"}},
      {{nullptr, nullptr, "", nullptr}, {}},    {{"one", "two", "three"}, {}},
      {{"x", "y", "X", "Y"}, {"X", "Y"}},
  };
  for (const Case& c : cases) {
    // Boxes of the case before would otherwise be counted with this one's.
    frontEnd_.ClearRecords();
    ASSERT_EQ(Build("dup.ide", FrameText(c.labels)), static_cast<int>(c.labels.size()));
    std::vector<std::string> named;
    for (const auto& box : frontEnd_.boxes()) {
      EXPECT_EQ(box.caption, "Duplicate Frame Label");
      EXPECT_EQ(box.type & win::MB_TYPEMASK, win::MB_OK);
      EXPECT_EQ(box.owner, nullptr);
      named.push_back(box.text);
    }
    std::vector<std::string> expected;
    for (const std::string& label : c.named)
      expected.push_back("\"" + label +
                         "\" is a duplicate frame label.\rThis may cause referencing errors.");
    EXPECT_EQ(named, expected) << c.labels.size() << " labels";
  }
}

TEST_F(FrameIndexBuild, DuplicatesAreNotWarnedAboutWhenTheIndexIsReadFromItsFile) {
  const std::string ide = Ide("dup.ide", FrameText({"Intro", "INTRO"}));
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(frontEnd_.boxes().size(), 1u);
  ResetFrameIndex();  // no kept copy: the second load reads the index file
  frontEnd_.ClearRecords();
  ASSERT_EQ(Load(ide), 1);
  // Both records are back with their equal labels, so the missing box is down to the build not
  // having run.
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

// A reference into another document builds that document's index in the
// middle of a frame walk; the walk goes on with its own scanner state.
TEST_F(FrameIndexBuild, BuildsWithTheStandardOpenerAndLeavesTheWalksScannerStateAsItWas) {
  scanner::ScannerState& scan = scanner::scan;
  const char walkText[] = "{?SET MARKUPST='{'>{HOTSPOT FRAME=\"!other.ide!INTRO\">";
  // Both tags of the walk open with this character, so it must be set before either is read.
  scan.MarkupStartChar = '{';
  ASSERT_NE(scanner::ReadInstruction(walkText), nullptr);
  ASSERT_NE(scanner::ReadStartTag(scan.ScanPosition), nullptr);
  // The copy is taken once both tables are filled, so a build that cleared or reused them would
  // differ from it.
  const scanner::ScannerState before = scan;

  // These frames open with '<', so finding both shows that the build did not search with the
  // walk's '{'.
  ASSERT_EQ(Build("other.ide", FrameText({"Intro", "Next"})), 2);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"INTRO", "NEXT"}));

  EXPECT_EQ(scan.MarkupStartChar, '{');
  EXPECT_EQ(scan.LastTagStart, before.LastTagStart);
  EXPECT_EQ(scan.FoundMarkupKind, before.FoundMarkupKind);
  EXPECT_EQ(std::memcmp(&scan.AttributeTable, &before.AttributeTable, sizeof before.AttributeTable),
            0);
  EXPECT_EQ(
      std::memcmp(&scan.InstructionTable, &before.InstructionTable, sizeof before.InstructionTable),
      0);
  // The names show that the tables compared above held the walk's own tags and were not merely
  // empty on both sides.
  EXPECT_STREQ(scan.AttributeTable.name, "HOTSPOT");
  EXPECT_STREQ(scan.InstructionTable.name, "SET");
}

}  // namespace
}  // namespace frameindex::testing
