// The label table: the same answers as the binary search, for the records
// it was derived from only, and a kept document's table served again.
#include "verifier/frameindex/frame_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

FrameIndexRecord Labelled(const std::string& label) {
  FrameIndexRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.label, label.data(), std::min(label.size(), sizeof r.label));
  return r;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const FrameIndexRecord* Searched(const std::string& key, const std::vector<FrameIndexRecord>& r) {
  return static_cast<const FrameIndexRecord*>(SearchRecords(
      Upper(key).c_str(), r.data(), static_cast<win::DWORD>(r.size()), RecordSize, CompareLabels));
}

bool InOrder(const std::vector<FrameIndexRecord>& records) {
  for (std::size_t i = 1; i < records.size(); ++i)
    if (CompareLabels(records[i - 1].label, records[i].label) > 0) return false;
  return true;
}

// Each test leaves no table and the compare length of a fresh index.
class FrameLabels : public ::testing::Test {
 protected:
  ~FrameLabels() override {
    ForgetFrameLabelTable();
    frameIndex.LabelCompareLength = LabelLimit;
  }
  // The table of records, as a read or a build would make it current.
  void Describe(const std::vector<FrameIndexRecord>& records) {
    slots_ = DeriveFrameLabelSlots(records.data(), static_cast<int>(records.size()),
                                   frameIndex.LabelCompareLength);
    UseFrameLabelSlots(slots_, records.data(), static_cast<int>(records.size()),
                       frameIndex.LabelCompareLength);
  }
  int Find(const std::string& key, const std::vector<FrameIndexRecord>& records, int count = -1) {
    return FindFrame(key.c_str(), records.data(),
                     count < 0 ? static_cast<int>(records.size()) : count);
  }
  FrameLabelSlots slots_;
};

// Labels of one index share a stem and end in a few letters of three (one
// of them a byte that sorts below NUL as a signed number), and most are cut
// near the compare length: so that duplicates, shared prefixes, labels that
// differ only past the compare length, and probe chains in the table are
// all common.
class RandomLabels {
 public:
  explicit RandomLabels(unsigned seed) : random_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::size_t Index(std::size_t size) {
    return static_cast<std::size_t>(Below(static_cast<int>(size)));
  }
  void NewStem() {
    stem_.clear();
    for (int i = 0; i < LabelLimit + 6; ++i) stem_.push_back(Letter());
  }
  std::string Label(int compareLength, int longest) {
    const int n = std::min(compareLength, longest);
    const int length = std::clamp(Below(3) == 0 ? Below(5) : n - 3 + Below(7), 0, longest);
    const int tail = std::min(length, Below(4));
    std::string s = stem_.substr(0, static_cast<std::size_t>(length - tail));
    for (int i = 0; i < tail; ++i) s.push_back(Letter());
    return s;
  }
  // A record's label with its end moved or a letter in lower case, or a
  // fresh label, now and then past any record's length.
  std::string Key(const std::vector<FrameIndexRecord>& records, int compareLength) {
    if (Below(3) == 0) return Label(compareLength, LabelLimit + 6);
    const FrameIndexRecord& r = records[Index(records.size())];
    std::string key(r.label, ::strnlen(r.label, sizeof r.label));
    switch (Below(4)) {
      case 0:
        key.resize(key.size() - std::min(key.size(), static_cast<std::size_t>(1 + Below(3))));
        break;
      case 1:
        for (int i = Below(3); i >= 0; --i) key.push_back(Letter());
        break;
      case 2:
        if (!key.empty()) {
          char& c = key[Index(key.size())];
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        break;
      default:
        break;
    }
    return key;
  }

 private:
  char Letter() { return "AB\xE9"[Below(3)]; }
  std::mt19937 random_;
  std::string stem_;
};

TEST_F(FrameLabels, TheTableAnswersAsTheSearchOverSortedRecordsAndOnlyThere) {
  RandomLabels random(20240611);
  // 8 and the two lengths of real index files; 0 (every label equal), 65
  // (the whole field, NUL or not), and past the field.
  for (int compareLength : {0, 1, 8, 16, 64, 65, 66, 300, -1}) {
    frameIndex.LabelCompareLength = compareLength;
    // A label may fill its field without a NUL only where the compare
    // length keeps the comparison inside it.
    const int n = static_cast<std::uint16_t>(compareLength);
    const int longest = n <= LabelLimit + 1 ? LabelLimit + 1 : LabelLimit;
    int tables = 0;
    for (int round = 0; round < 400; ++round) {
      random.NewStem();
      std::vector<FrameIndexRecord> records(static_cast<std::size_t>(1 + random.Below(40)));
      for (FrameIndexRecord& r : records) r = Labelled(random.Label(n, longest));
      const int order = random.Below(3);
      if (order != 2)
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
          return CompareLabels(a.label, b.label) < 0;
        });
      if (order == 1 && records.size() > 1)
        std::swap(records[random.Index(records.size())], records[random.Index(records.size())]);
      Describe(records);
      const bool sorted = InOrder(records);
      ASSERT_EQ(FrameLabelTableDescribes(records.data(), static_cast<int>(records.size())), sorted)
          << "length " << compareLength << " round " << round;
      tables += sorted ? 1 : 0;
      for (int k = 0; k < 30; ++k) {
        const std::string key = random.Key(records, n);
        const FrameIndexRecord* expected = Searched(key, records);
        ASSERT_EQ(Find(key, records), expected != nullptr ? 1 : 0)
            << "length " << compareLength << " round " << round << " key \"" << key << '"';
        if (sorted) {
          ASSERT_EQ(FindLabelInTable(Upper(key).c_str()), expected) << '"' << key << '"';
        }
      }
    }
    // Both ways of answering were taken (with no compare length every
    // order is sorted).
    EXPECT_GT(tables, 100) << compareLength;
    if (n > 0) {
      EXPECT_GT(400 - tables, 50) << compareLength;
    }
  }
}

// Labels that end just before, at and just past a word's edge and the
// slot's head, and keys that differ from them in their last byte, by one
// byte more or less, or in case: where a cut is masked or a head ends, the
// table and the search must still agree.
TEST_F(FrameLabels, LabelsEndingAroundWordAndHeadEdgesAnswerAsTheSearch) {
  const std::string stem = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz!#$%&";
  const int lengths[] = {1, 4, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 24, 25, 63, 64, 65};
  for (int compareLength : {12, 13, 20, 64, 65}) {
    SCOPED_TRACE(compareLength);
    frameIndex.LabelCompareLength = compareLength;
    std::vector<FrameIndexRecord> records;
    std::vector<std::string> keys;
    for (int length : lengths) {
      // A label fills its field without a NUL only at the full field.
      if (length > LabelLimit && compareLength != LabelLimit + 1) continue;
      const std::string label = Upper(stem.substr(0, static_cast<std::size_t>(length)));
      std::string changed = label;
      changed.back() = '~';
      records.push_back(Labelled(label));
      records.push_back(Labelled(changed));
      std::string lower = label;
      lower.back() = static_cast<char>(lower.back() | 0x20);
      keys.insert(keys.end(), {label, changed, label.substr(0, label.size() - 1), label + "A",
                               label + "~", lower, label.substr(0, label.size() - 1) + "}"});
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
      return CompareLabels(a.label, b.label) < 0;
    });
    Describe(records);
    ASSERT_TRUE(FrameLabelTableDescribes(records.data(), static_cast<int>(records.size())));
    for (const std::string& key : keys) {
      const FrameIndexRecord* expected = Searched(key, records);
      EXPECT_EQ(Find(key, records), expected != nullptr ? 1 : 0) << '"' << key << '"';
      EXPECT_EQ(FindLabelInTable(Upper(key).c_str()), expected) << '"' << key << '"';
    }
  }
}

// Past its field a label without a NUL would be compared with the bytes
// behind it; no table stands for that.
TEST_F(FrameLabels, NoTableForALabelWithoutItsNulWhereTheComparisonRunsPastTheField) {
  std::vector<FrameIndexRecord> records = {Labelled("A"), Labelled(std::string(65, 'B'))};
  frameIndex.LabelCompareLength = 65;
  Describe(records);
  EXPECT_TRUE(FrameLabelTableDescribes(records.data(), 2));
  EXPECT_EQ(Find(std::string(65, 'B') + "C", records), 1);
  frameIndex.LabelCompareLength = 66;
  Describe(records);
  EXPECT_FALSE(FrameLabelTableDescribes(records.data(), 2));
}

// The table is derived from records as they stand; a label changed behind
// its back shows which of table and search gave an answer.
TEST_F(FrameLabels, OnlyTheRecordsCountAndCompareLengthItWasDerivedForAreAnsweredByTheTable) {
  std::vector<FrameIndexRecord> records = {Labelled("ALPHA"), Labelled("BETA-LONG-NAME"),
                                           Labelled("GAMMA")};
  Describe(records);
  ASSERT_TRUE(FrameLabelTableDescribes(records.data(), 3));
  std::memcpy(records[1].label, "BETA-LONG-NAMF", 14);
  const std::vector<FrameIndexRecord> copy = records;

  EXPECT_EQ(Find("beta-long-namf", records), 0);  // the table, which never saw it
  EXPECT_EQ(Find("beta-long-namf", copy), 1);
  EXPECT_EQ(Find("beta-long-namf", records, 2), 1);
  frameIndex.LabelCompareLength = 8;
  EXPECT_FALSE(FrameLabelTableDescribes(records.data(), 3));
  EXPECT_EQ(Find("BETA-LONxxx", records), 1);
  frameIndex.LabelCompareLength = LabelLimit;
  EXPECT_TRUE(FrameLabelTableDescribes(records.data(), 3));
  ForgetFrameLabelTable();
  EXPECT_EQ(Find("beta-long-namf", records), 1);
}

class FrameLabelsOfDocuments : public FrameIndexTest {};

TEST_F(FrameLabelsOfDocuments, AKeptDocumentServedAgainBringsItsOwnTable) {
  const std::string main = Ide("main.ide", FrameText({"Home", "Next", "Last", nullptr}));
  const std::string other = Ide("other.ide", FrameText({"There"}));
  WaitUntilSettled(main);
  WaitUntilSettled(other);
  ASSERT_EQ(Load(main), 1);
  const CachedDocument& kept = documentCache.slots[documentCache.current];
  ASSERT_TRUE(kept.kept);
  // A load alone derives nothing; the first look-up derives the table,
  // which is the kept document's own, not a copy.
  EXPECT_FALSE(FrameLabelTableDescribes(frameIndex.FrameIndex, frameIndex.FrameCount));
  EXPECT_EQ(kept.labels.slot, nullptr);
  EXPECT_EQ(FindFrame("last", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  const FrameLabelSlot* table = kept.labels.slot.get();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(frameLabels.slot, table);
  EXPECT_EQ(frameLabels.owned, nullptr);

  ASSERT_EQ(Load(other), 1);
  EXPECT_EQ(FindFrame("home", frameIndex.FrameIndex, frameIndex.FrameCount), 0);
  EXPECT_TRUE(FrameLabelTableDescribes(frameIndex.FrameIndex, frameIndex.FrameCount));
  ASSERT_EQ(Load(main), 1);
  EXPECT_EQ(&documentCache.slots[documentCache.current], &kept);
  EXPECT_EQ(frameLabels.slot, table);
  EXPECT_EQ(frameLabels.owned, nullptr);
  EXPECT_TRUE(FrameLabelTableDescribes(frameIndex.FrameIndex, frameIndex.FrameCount));
  for (const char* label : {"home", "NEXT", "Last", ""})
    EXPECT_EQ(FindFrame(label, frameIndex.FrameIndex, frameIndex.FrameCount), 1) << label;
  for (const char* label : {"there", "Hom", "Homes"})
    EXPECT_EQ(FindFrame(label, frameIndex.FrameIndex, frameIndex.FrameCount), 0) << label;
}

// A build that grows the block moves the records: the table follows them.
TEST_F(FrameLabelsOfDocuments, ABuildDerivesTheTableOfTheRecordsWhereverTheBlockEnds) {
  std::string text = NumberedFrames(250);
  const std::string ide = Ide("big.ide", text);
  ASSERT_EQ(BuildFrameIndex(text.data(), ide.c_str()), 250);
  for (int i = 0; i < 250; ++i) {
    const std::string label = std::string("f").append(std::to_string(i));
    ASSERT_EQ(FindFrame(label.c_str(), frameIndex.FrameIndex, 250), 1) << label;
  }
  EXPECT_TRUE(FrameLabelTableDescribes(frameIndex.FrameIndexBlock, 250));
  EXPECT_EQ(FindFrame("F250", frameIndex.FrameIndex, 250), 0);
  EXPECT_EQ(FindFrame("F", frameIndex.FrameIndex, 250), 0);
}

// A hand-made index out of order keeps the answers the search gives it,
// misses included.
TEST_F(FrameLabelsOfDocuments, AnIndexFileOutOfOrderIsSearchedAsBefore) {
  const std::string text = FrameText({"A", "B"});
  const std::string ide = Ide("hand.ide", text);
  const std::string index = Path("hand.FRM");
  // True to the text, so that it is read, but stored by number.
  const long a = static_cast<long>(text.find("<FRAME"));
  const long b = static_cast<long>(text.find("<FRAME", a + 1));
  WriteFile(index, "FRM3" + Le16(2) + Record73("B", b, 1) + Record73("A", a, 0));
  SetTimeStamp(ide.c_str(), index.c_str());
  win::FlushNameCache();
  ASSERT_EQ(Load(ide), 1);
  ASSERT_EQ(frameIndex.FrameCount, 2);
  ASSERT_STREQ(frameIndex.FrameIndex[0].label, "B");
  EXPECT_FALSE(FrameLabelTableDescribes(frameIndex.FrameIndex, 2));
  EXPECT_EQ(FindFrame("b", frameIndex.FrameIndex, 2), 1);
  EXPECT_EQ(FindFrame("a", frameIndex.FrameIndex, 2), 0);
}

}  // namespace
}  // namespace frameindex::testing
