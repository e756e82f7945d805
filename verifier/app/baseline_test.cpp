#include "verifier/app/baseline.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace app {
namespace {

Finding NotFound(const std::string& relative, checks::EntryKind kind, const std::string& target,
                 const std::string& frame, int number = 1, bool header = false) {
  Finding f;
  f.relative = relative;
  f.kind = kind;
  f.target = target;
  f.frame = frame;
  f.frameNumber = number;
  f.inDocumentHeader = header;
  return f;
}

TEST(Baseline, KeysNameTheFrameByLabelByNumberOrAsTheHeader) {
  using checks::EntryKind;
  EXPECT_EQ(BaselineKeyOf(NotFound("docs/a.ide", EntryKind::Frame, "X", "CONTENTS", 4)),
            (BaselineKey{"docs/a.ide", "FRAME", "X", "CONTENTS"}));
  EXPECT_EQ(BaselineKeyOf(NotFound("a.ide", EntryKind::File, "b.wav", "", 7)),
            (BaselineKey{"a.ide", "FILE", "b.wav", "#7"}));
  EXPECT_EQ(BaselineKeyOf(NotFound("a.ide", EntryKind::Program, "x.exe", "", 0, true)),
            (BaselineKey{"a.ide", "PROGRAM", "x.exe", ""}));
}

TEST(Baseline, TextIsSortedAndReadsBackToTheSameKeysEvenForEightBitBytes) {
  // A target in the product's 8-bit code page ("café" in Latin-1).
  const BaselineKey eightBit =
      BaselineKeyOf(NotFound("b.ide", checks::EntryKind::File, "caf\xE9.wav", "F1"));
  Baseline baseline{{eightBit, 1},
                    {{"b.ide", "FRAME", "Z", "#2"}, 3},
                    {{"a.ide", "FRAME", "Y", ""}, 1},
                    {{"a.ide", "FILE", "x \"quoted\"\\", "F1"}, 2}};
  const std::string text = BaselineText(baseline);
  EXPECT_LT(text.find("\"a.ide\""), text.find("\"b.ide\""));
  EXPECT_LT(text.find("\"FILE\""), text.find("\"Y\""));
  EXPECT_EQ(text.back(), '\n');
  Baseline read;
  std::string error;
  ASSERT_TRUE(ParseBaseline(text, &read, &error)) << error << "\n" << text;
  EXPECT_EQ(read, baseline);
  EXPECT_EQ(read.count(BaselineKeyOf(NotFound("b.ide", checks::EntryKind::File, "caf\xE9.wav", "F1"))),
            1u);
}

TEST(Baseline, MalformedTextIsRefusedSayingWhatIsWrong) {
  const std::string entry = R"("document": "a.ide", "kind": "FILE", "target": "x", "frame": "F1")";
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"", "not JSON"},
      {"{\"version\": 1, \"entries\": [}", "not JSON"},
      {"[]", "top level must be an object"},
      {R"({"entries": []})", "\"version\" must be 1"},
      {R"({"version": 2, "entries": []})", "\"version\" must be 1"},
      {R"({"version": 1})", "\"entries\" must be an array"},
      {R"({"version": 1, "entries": [], "extra": 0})", "unknown member \"extra\""},
      {R"({"version": 1, "entries": [7]})", "entry 1 is not an object"},
      {R"({"version": 1, "entries": [{"kind": "FILE"}]})", "entry 1 needs \"document\""},
      {R"({"version": 1, "entries": [{)" + entry + R"(, "count": 0}]})", "entry 1 \"count\""},
      {R"({"version": 1, "entries": [{)" + entry + R"(, "count": 1.5}]})", "entry 1 \"count\""},
      {R"({"version": 1, "entries": [{)" + entry + R"(, "count": -1}]})", "entry 1 \"count\""},
      {R"({"version": 1, "entries": [{)" + entry + R"(}]})", "entry 1 \"count\""},
      {R"({"version": 1, "entries": [{)" + entry + R"(, "count": 1, "line": 3}]})",
       "entry 1 has an unknown member \"line\""},
      {R"({"version": 1, "entries": [{"document": "a", "kind": "LINK", "target": "x",
          "frame": "", "count": 1}]})",
       "\"kind\" must be FILE, FRAME or PROGRAM"},
      {R"({"version": 1, "entries": [{)" + entry + R"(, "count": 1}, {)" + entry +
           R"(, "count": 2}]})",
       "entry 2 repeats the key"},
  };
  for (const auto& c : cases) {
    Baseline baseline{{{"left", "FILE", "x", ""}, 1}};
    std::string error;
    EXPECT_FALSE(ParseBaseline(c.text, &baseline, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    EXPECT_TRUE(baseline.empty()) << c.text;
  }
}

TEST(Baseline, CountsAreUsedUpInOrderAndWhatIsLeftIsFixed) {
  const BaselineKey twice{"a.ide", "FRAME", "X", "F1"}, gone{"a.ide", "FILE", "old.wav", "F2"},
      partly{"b.ide", "FRAME", "Y", "#3"};
  BaselineMatcher matcher(Baseline{{twice, 2}, {gone, 1}, {partly, 3}});
  EXPECT_TRUE(matcher.Known(twice));
  EXPECT_TRUE(matcher.Known(twice));
  EXPECT_FALSE(matcher.Known(twice));  // a third occurrence is new
  EXPECT_FALSE(matcher.Known({"a.ide", "FRAME", "X", "F9"}));
  EXPECT_TRUE(matcher.Known(partly));
  const std::vector<std::pair<BaselineKey, unsigned long>> fixed{{gone, 1}, {partly, 2}};
  EXPECT_EQ(matcher.Fixed(), fixed);
}

TEST(Baseline, FilesAreReadAndReplacedNamingTheFileOnFailure) {
  win::testing::TempDir dir;
  const std::string name = dir / "base.json";
  Baseline baseline;
  std::string error;
  EXPECT_FALSE(ReadBaselineFile(name, &baseline, &error));
  EXPECT_EQ(error, name + ": No such file or directory");
  EXPECT_FALSE(ReadBaselineFile(dir.path(), &baseline, &error));
  EXPECT_EQ(error.rfind(dir.path() + ": ", 0), 0u) << error;

  win::testing::WriteFile(name, "{\"version\": 1, \"entries\": [");
  EXPECT_FALSE(ReadBaselineFile(name, &baseline, &error));
  EXPECT_EQ(error.rfind(name + ": not JSON: ", 0), 0u) << error;

  const Baseline written{{{"a.ide", "FRAME", "X", "F1"}, 2}};
  ASSERT_TRUE(WriteBaselineFile(name, written, &error)) << error;
  ASSERT_TRUE(ReadBaselineFile(name, &baseline, &error)) << error;
  EXPECT_EQ(baseline, written);
  EXPECT_FALSE(WriteBaselineFile(dir / "no/such/base.json", written, &error));
  EXPECT_NE(error.find("no/such/base.json: No such file or directory"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace app
