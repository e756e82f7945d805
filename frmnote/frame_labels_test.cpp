#include "frmnote/frame_labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frmnote/system_calls.h"

namespace frmnote {
namespace {

struct Label {
  std::int64_t line;
  char quote;
  std::string text;
  bool operator==(const Label&) const = default;
};

void PrintTo(const Label& label, std::ostream* os) {
  *os << label.line << ":" << label.quote << label.text << label.quote;
}

struct ScanResult {
  LabelScan status;
  std::int64_t line;  // where the search stopped
  std::vector<Label> labels;
};

ScanResult Scan(std::string text) {
  std::FILE* file = fmemopen(text.data(), text.size(), "r");
  EXPECT_NE(file, nullptr);
  LineReader reader;
  reader.file = file;
  FrameTable table;
  ScanResult result{FindFrameLabels(reader, table), reader.lineNumber, {}};
  std::fclose(file);
  for (const FrameRecord& record : table.records) {
    EXPECT_EQ(record.label == nullptr, record.labelLength == 0);
    result.labels.push_back(
        {record.startLine, record.quote, std::string(record.label.get(), record.labelLength)});
  }
  return result;
}

struct Case {
  const char* name;
  std::string text;
  LabelScan status;
  std::int64_t line;
  std::vector<Label> labels;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FindFrameLabelsTest : public testing::TestWithParam<Case> {};

TEST_P(FindFrameLabelsTest, FindsLabelsAndStopsWhereExpected) {
  const Case& c = GetParam();
  ScanResult result = Scan(c.text);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.line, c.line);
  EXPECT_EQ(result.labels, c.labels);
}

const std::string kLongLine(3000, 'x');
const std::string kLongLabel(5000, 'L');

INSTANTIATE_TEST_SUITE_P(
    Cases, FindFrameLabelsTest,
    testing::Values(
        Case{"TwoFramesEitherQuoteAnyCase",
             "<FILE>\n<FRAME LABEL=\"Intro\">\ntext\n\n\n\n\n\n\n<frame label='Next'>\nend\n",
             LabelScan::Done, 11, {{2, '"', "Intro"}, {10, '\'', "Next"}}},
        Case{"LabelBehindOtherAttributesOverSeveralLines",
             "x\n<Frame NUMBER=\"1\"\n   TITLE='a \"b\" c'\n   LABEL\n   =\n   \"Multi\nline\">\n",
             LabelScan::Done, 7, {{2, '"', "Multi\nline"}}},
        Case{"BlanksInsideTheNameAreLeftOut", "<FRAME L A B\nE L = 'x'>\n", LabelScan::Done, 2,
             {{1, '\'', "x"}}},
        Case{"FramesetJoinsItsTailToTheFirstName", "<FRAMESET LABEL=\"A\" LABEL=\"B\">\n",
             LabelScan::Done, 1, {{1, '"', "B"}}},
        Case{"FramesetWithOneLabelIsAProblem", "ok\n<FRAMESET label=\"A\">\n",
             LabelScan::TagProblem, 2, {}},
        Case{"OtherQuoteInsideTheValue", "<FRAME LABEL=\"it's\">\n", LabelScan::Done, 1,
             {{1, '"', "it's"}}},
        Case{"EmptyLabel", "<FRAME LABEL=\"\">\n", LabelScan::Done, 1, {{1, '"', ""}}},
        Case{"RestOfTheLabelsLineIsNotSearched",
             "<FRAME LABEL=\"A\"><FRAME LABEL=\"B\">\n<FRAME LABEL=\"C\n\"> <FRAME LABEL=\"D\">\n"
             "<FRAME LABEL=\"E\">",
             LabelScan::Done, 4, {{1, '"', "A"}, {2, '"', "C\n"}, {4, '"', "E"}}},
        Case{"FrameWithoutLabel", "<FRAME LABEL=\"A\">\n<FRAME NUMBER=\"2\">\n<FRAME LABEL=\"C\">\n",
             LabelScan::TagProblem, 2, {{1, '"', "A"}}},
        // The unquoted 1 makes the search run on to the label's quote, so the
        // label is taken for the value and the `>` ends the tag too soon.
        Case{"UnquotedValueBeforeLabel", "<FRAME NUMBER=1\n LABEL=\"A\"\n>\n",
             LabelScan::TagProblem, 3, {}},
        Case{"FileEndsInsideTheLabel", "<FRAME LABEL=\"never\nclosed\n", LabelScan::TagProblem, 2,
             {}},
        Case{"FileEndsBeforeTheName", "a\n<FRAME", LabelScan::TagProblem, 2, {}},
        Case{"FileEndsBeforeTheQuote", "<FRAME LABEL=\n\n", LabelScan::TagProblem, 2, {}},
        Case{"EndTagsAndNoFramesAreNotRecords", "</FRAME>\n<FRAM LABEL=\"x\">\n", LabelScan::Done,
             2, {}},
        // A line longer than the buffer is read, and counted, as two lines.
        Case{"LongLineCountsAsSeveralLines", kLongLine + "\n<FRAME LABEL=\"A\">\n",
             LabelScan::Done, 3, {{3, '"', "A"}}},
        Case{"LabelLongerThanTheBufferIsKeptWhole", "<FRAME LABEL='" + kLongLabel + "'>\n",
             LabelScan::Done, 3, {{1, '\'', kLongLabel}}},
        Case{"NulBytesAreOrdinaryBytes", std::string("\0<FRAME LABEL=\"a\0b\">\n", 21),
             LabelScan::Done, 1, {{1, '"', std::string("a\0b", 3)}}}),
    [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

std::string Frames(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "<FRAME LABEL=\"F" + std::to_string(i) + "\">\n";
  return text;
}

TEST(FindFrameLabelsTableTest, HoldsExactly4096Frames) {
  ScanResult full = Scan(Frames(4096));
  EXPECT_EQ(full.status, LabelScan::Done);
  ASSERT_EQ(full.labels.size(), 4096u);
  EXPECT_EQ(full.labels.back(), (Label{4096, '"', "F4096"}));

  ScanResult over = Scan(Frames(4097));
  EXPECT_EQ(over.status, LabelScan::TooManyFrames);
  EXPECT_EQ(over.line, 4097);
  EXPECT_EQ(over.labels.size(), 4096u);
}

TEST(FindFrameLabelsTableTest, StopsWhenLabelMemoryRunsOut) {
  static int allocations;
  allocations = 0;
  gSystem.allocate = [](std::size_t size) -> void* {
    return ++allocations == 3 ? nullptr : std::malloc(size);
  };
  ScanResult result = Scan(Frames(5));
  gSystem = DefaultSystemCalls();
  EXPECT_EQ(result.status, LabelScan::OutOfMemory);
  EXPECT_EQ(result.line, 3);
  EXPECT_EQ(result.labels, (std::vector<Label>{{1, '"', "F1"}, {2, '"', "F2"}}));
}

TEST(FindFrameLabelsTableTest, AFileThatCannotBeReadIsAReadFailure) {
  // The C library opens a directory for reading; reading it fails.
  std::FILE* file = std::fopen(std::filesystem::temp_directory_path().c_str(), "r");
  ASSERT_NE(file, nullptr);
  LineReader reader;
  reader.file = file;
  FrameTable table;
  EXPECT_EQ(FindFrameLabels(reader, table), LabelScan::ReadFailed);
  std::fclose(file);
}

}  // namespace
}  // namespace frmnote
