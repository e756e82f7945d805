// Finding frames by number and by label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_lookup.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

// Checks that frames are found by "#number" and by label in the same way whichever route answers:
// the tables of the current index, slots derived from a copy of the records, or a plain walk and
// search. Most tests first load a twelve-frame text into the shared frameIndex and ask through
// Find. The two table and search tests instead build bare records by hand, take the expected
// record from a simple front-to-back scan, and compare positions or addresses with it.
const std::string Label64(64, 'L');

class FrameLookup : public FrameIndexTest {
 protected:
  // Twelve frames; the third has no LABEL, the sixth a 64-character one.
  void LoadTwelve() {
    const std::string ide =
        Ide("twelve.ide", FrameText({"Intro", "Contents", nullptr, "b", "a", Label64.c_str(), "Z9",
                                     "m-1", "Glossary", "x.y", "End", "Appendix"}));
    // ASSERT macros leave the function with a plain return, so this helper has to return void.
    ASSERT_EQ(Load(ide), 1);
    ASSERT_EQ(frameIndex.FrameCount, 12);
  }
  // Passes the index's own block and count, the pair that the derived number table is valid for.
  // The answer is 1 or 0, not a position.
  int Find(const std::string& reference) const {
    return FindFrame(reference.c_str(), frameIndex.FrameIndex, frameIndex.FrameCount);
  }
};

TEST_F(FrameLookup, ReferencesByNumberAndByLabel) {
  LoadTwelve();
  struct Case {
    std::string reference;
    int found;
  };
  // Numbers count from 1 and wrap at 16 bits: 65548 - 65536 = 12 is found, while 65549 gives 13,
  // one past the last frame. Text without digits after '#' finds nothing, even where it spells a
  // label. The empty reference matches the third frame, which has no LABEL. Label characters past
  // the 64th are ignored, but 63 of the 64 are too few.
  const std::vector<Case> cases = {
      {"#1", 1},
      {"#12", 1},
      {"#0", 0},
      {"#13", 0},
      {"#-1", 0},
      {"#", 0},
      {"# 5", 1},
      {"#\t \t5", 1},
      {"#5abc", 1},
      {"#+3", 1},
      {"#- 3", 0},
      {"#65537", 1},
      {"#65548", 1},
      {"#65549", 0},
      {"#Intro", 0},
      {"#0012", 1},
      {"intro", 1},
      {"Intro", 1},
      {"INTRO", 1},
      {"Intr", 0},
      {"Intro2", 0},
      {"M-1", 1},
      {"x.Y", 1},
      {"", 1},
      {Label64, 1},
      {Label64 + "abcdef", 1},
      {Label64.substr(0, 63), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.reference), c.found) << '"' << c.reference << '"';
}

// Slots derived from a copy of the records answer for the copy as the
// current index answers, and so do no slots at all (a walk and a search);
// labels are compared over the records' own length, and the current one
// is left as it was.
TEST_F(FrameLookup, SlotsOfACopyAnswerAsTheCurrentIndexDoes) {
  LoadTwelve();
  const std::vector<FrameIndexRecord> copy(frameIndex.FrameIndex, frameIndex.FrameIndex + 12);
  const FrameNumberSlots numbers = DeriveFrameNumberSlots(copy.data(), 12);
  const FrameLabelSlots labels = DeriveFrameLabelSlots(copy.data(), 12, LabelLimit);
  // Empty slots would send the first comparison below down the walk and search too, and the
  // derived slots would go untested.
  ASSERT_TRUE(numbers.slot && labels.slot);
  const FrameNumberSlots noNumbers;
  const FrameLabelSlots noLabels;
  int found = 0;
  for (const std::string& reference :
       {std::string("#1"), std::string("#12"), std::string("#13"), std::string("#0"),
        std::string("#65548"), std::string("intro"), std::string("INTR"), std::string("m-1"),
        std::string(""), Label64 + "x", Label64.substr(0, 63), std::string("nowhere")}) {
    const int expected = Find(reference);
    // Sums the hits so that the bounds after the loop prove the references to be a mix of found
    // and missing; here 7 of the 12 are found.
    found += expected;
    EXPECT_EQ(FindFrameWithSlots(reference.c_str(), copy.data(), 12, LabelLimit, numbers, labels),
              expected)
        << '"' << reference << '"';
    EXPECT_EQ(
        FindFrameWithSlots(reference.c_str(), copy.data(), 12, LabelLimit, noNumbers, noLabels),
        expected)
        << '"' << reference << '"';
  }
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 12);

  // A length of 3 would let "Intrxx" match "Intro" on "INT", so the misses below show that the
  // length passed in is used and not the current one. Passing 4 compares "INTR" and does match.
  frameIndex.LabelCompareLength = 3;
  EXPECT_EQ(FindFrameWithSlots("Intrxx", copy.data(), 12, LabelLimit, numbers, labels), 0);
  EXPECT_EQ(FindFrameWithSlots("Intrxx", copy.data(), 12, LabelLimit, noNumbers, noLabels), 0);
  EXPECT_EQ(FindFrameWithSlots("Intro", copy.data(), 12, LabelLimit, noNumbers, noLabels), 1);
  EXPECT_EQ(FindFrameWithSlots("Intrxx", copy.data(), 12, 4, noNumbers, noLabels), 1);
  EXPECT_EQ(frameIndex.LabelCompareLength, 3);
  // frameIndex is global, so the length is put back for whatever runs next.
  frameIndex.LabelCompareLength = LabelLimit;
}

TEST_F(FrameLookup, EmptyReferenceNeedsAFrameWithoutALabel) {
  ASSERT_EQ(Load(Ide("labelled.ide", FrameText({"one", "two"}))), 1);
  EXPECT_EQ(Find(""), 0);
  EXPECT_EQ(Find("two"), 1);
}

TEST_F(FrameLookup, NothingIsFoundInAnEmptyIndex) {
  LoadTwelve();
  // The block still holds twelve records and only the count is 0, so an answer from the table
  // derived for twelve would show up here.
  for (const char* reference : {"#1", "Intro", "", "#0"})
    EXPECT_EQ(FindFrame(reference, frameIndex.FrameIndex, 0), 0) << reference;
  EXPECT_EQ(GetFrameRecord(frameIndex.FrameIndex, 0, 1), nullptr);
}

TEST_F(FrameLookup, FrameNumbersFindTheirOwnRecords) {
  LoadTwelve();
  for (int n = 1; n <= 12; ++n) {
    const FrameIndexRecord* r = GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, n);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(+r->number, n - 1);
  }
  EXPECT_EQ(GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, 0), nullptr);
  EXPECT_EQ(GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, 13), nullptr);
  // Fewer records than the index holds: only those are looked at.
  const int numberOfFirst = frameIndex.FrameIndex[0].number + 1;
  // The first stored record may hold any number, so its own is read first. The next line then asks
  // for one it surely lacks: 2 if it holds 1, else 1.
  EXPECT_NE(GetFrameRecord(frameIndex.FrameIndex, 1, numberOfFirst), nullptr);
  EXPECT_EQ(GetFrameRecord(frameIndex.FrameIndex, 1, numberOfFirst == 1 ? 2 : 1), nullptr);
}

// The by-number table must answer exactly as the walk in stored order does,
// for any numbers a file may hold: repeated, negative, out of order.
TEST_F(FrameLookup, TheNumberTableAnswersAsTheWalkDoes) {
  // The third index spans the whole 16-bit range, which takes 32767 + 32768 + 1 = 65536 slots. Its
  // 5 is stored at 0, 1 and 3, so asking for 6 must give position 0.
  const std::vector<std::vector<int>> indexes = {
      {0, 1, 2, 3}, {3, 1, 0, 2}, {5, 5, 2, 5, -3, 32767, -32768, 2}, {7}, {},
  };
  for (const std::vector<int>& numbers : indexes) {
    const int count = static_cast<int>(numbers.size());
    for (int i = 0; i < count; ++i) {
      FrameIndexRecord& r = frameIndex.FrameIndex[i];
      std::memset(&r, 0, sizeof r);
      r.number = static_cast<std::int16_t>(numbers[static_cast<std::size_t>(i)]);
    }
    frameIndex.FrameCount = static_cast<std::int16_t>(count);
    // The first two indexes share both address and count, so a table kept from the first would
    // pass as valid for the second and answer wrongly.
    DeriveFrameNumberTable();
    std::vector<FrameIndexRecord> copy(frameIndex.FrameIndex, frameIndex.FrameIndex + count);
    for (int n : {-70000, -32768, -32767, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 32767, 32768, 32769,
                  65536, 70000}) {
      const FrameIndexRecord* walked = nullptr;
      for (int i = 0; i < count && walked == nullptr; ++i)
        if (frameIndex.FrameIndex[i].number + 1 == n) walked = &frameIndex.FrameIndex[i];
      EXPECT_EQ(GetFrameRecord(frameIndex.FrameIndex, count, n), walked) << n;
      // The copy lies at another address, which the table does not cover. Pointers into two blocks
      // cannot be compared, so positions are, with -1 for not found.
      const FrameIndexRecord* inCopy = GetFrameRecord(copy.data(), count, n);
      EXPECT_EQ(inCopy == nullptr ? -1 : inCopy - copy.data(),
                walked == nullptr ? -1 : walked - frameIndex.FrameIndex)
          << n;
    }
  }
}

// Against every key, over sorted records with runs of equal labels, the
// search gives the first of the run, as a scan from the front would.
TEST_F(FrameLookup, SearchRecordsGivesTheFirstOfEqualRecords) {
  // Each character becomes one record's label, in ascending order as the search needs. Runs sit at
  // the front, middle and end, and one layout has no records.
  const std::vector<std::string> layouts = {"",
                                            "B",
                                            "BB",
                                            "ABBBBBC",
                                            "BBBBBBB",
                                            "AAAB",
                                            "ABBB",
                                            "ACEGIKMOQS",
                                            "AABBCCDDEEFFGGHHIIJJKKLLMMNN",
                                            "ABBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBC"};
  for (const std::string& layout : layouts) {
    std::vector<FrameIndexRecord> records(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
      std::memset(&records[i], 0, sizeof records[i]);
      records[i].label[0] = layout[i];
    }
    // The keys start below 'A' and end above 'S', so they also fall before all records, in the
    // gaps of "ACEGIKMOQS" and behind the last.
    for (char k = '@'; k <= 'T'; ++k) {
      const char key[2] = {k, '\0'};
      const void* expected = nullptr;
      for (const FrameIndexRecord& r : records)
        if (r.label[0] == k) {
          expected = &r;
          break;
        }
      // Comparing addresses rejects any other member of a run: in "ABBBBBC" the key B must give
      // the second record.
      EXPECT_EQ(SearchRecords(key, records.data(), static_cast<win::DWORD>(records.size()),
                              RecordSize, CompareLabels),
                expected)
          << layout << " key " << key;
    }
  }
}

}  // namespace
}  // namespace frameindex::testing
