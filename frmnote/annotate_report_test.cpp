#include "frmnote/annotate_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/sys.h"

namespace frmnote {
namespace {

FrameRecord Record(std::int64_t line, char quote, const std::string& label) {
  FrameRecord record;
  record.startLine = line;
  record.quote = quote;
  record.labelLength = label.size();
  if (!label.empty()) {
    record.label.reset(static_cast<char*>(std::malloc(label.size())));
    std::memcpy(record.label.get(), label.data(), label.size());
  }
  return record;
}

// Frames "Intro" on line 2 and 'Next' on line 10.
FrameTable TwoFrames() {
  FrameTable table;
  table.records.push_back(Record(2, '"', "Intro"));
  table.records.push_back(Record(10, '\'', "Next"));
  return table;
}

struct Output {
  Annotation status;
  std::string text;
};

Output Annotate(std::string report, const FrameTable& table) {
  std::FILE* in = fmemopen(report.data(), report.size(), "r");
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  LineReader reader;
  reader.file = in;
  Annotation status = AnnotateReport(reader, out, table);
  std::fclose(in);
  std::fclose(out);
  Output result{status, std::string(buffer, size)};
  std::free(buffer);
  return result;
}

const char kIntro[] = "       ZUVA FRAME LABEL: \"Intro\" (frame starts on line 2)\n\n";
const char kNext[] = "       ZUVA FRAME LABEL: 'Next' (frame starts on line 10)\n\n";

struct Case {
  const char* name;
  std::string report;
  std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AnnotateReportTest : public testing::TestWithParam<Case> {};

TEST_P(AnnotateReportTest, PutsLabelLinesBehindMessages) {
  Output out = Annotate(GetParam().report, TwoFrames());
  EXPECT_EQ(out.status, Annotation::Done);
  EXPECT_EQ(out.text, GetParam().expected);
}

const std::string kLong(5000, 'y');
const std::string kBinary("a\0b\r\n\xff\x01 sgmls: x\0, line 9\n", 26);

INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotateReportTest,
    testing::Values(
        Case{"EachMessageGetsTheFrameItsLineLiesIn",
             "sgmls: x, line 12 at a:\n  why\nsgmls: x, line 10:\nsgmls: x, line 9:\n"
             "sgmls: x, line 1:\n",
             std::string("sgmls: x, line 12 at a:\n  why\n") + kNext + "sgmls: x, line 10:\n" +
                 kNext + "sgmls: x, line 9:\n" + kIntro + "sgmls: x, line 1:\n" + kIntro},
        Case{"CaseIsIgnoredInBothMarks", "SgMlS: at f, LiNe 11\n", std::string("SgMlS: at f, LiNe 11\n") + kNext},
        Case{"MessageWithoutLineKeepsThePreviousFrame",
             "sgmls: a, line 11\nsgmls: no number here\nsgmls: b, line 3\n",
             std::string("sgmls: a, line 11\n") + kNext + "sgmls: no number here\n" + kNext +
                 "sgmls: b, line 3\n" + kIntro},
        Case{"MessageWithoutDigitsWritesNoLabel", "sgmls: a, line x\nsgmls: b, line \n",
             "sgmls: a, line x\nsgmls: b, line \n"},
        Case{"ReportWithoutMessagesIsUnchanged", "nothing\nto see\n", "nothing\nto see\n"},
        Case{"EmptyReport", "", ""},
        Case{"LastLineWithoutLineEndIsKeptAndEnded", "sgmls: a, line 12\n  why",
             std::string("sgmls: a, line 12\n  why\n") + kNext},
        Case{"LinesLongerThanTheBufferAreCopiedWhole",
             kLong + "\nsgmls: a, line 4\n" + kLong + "\n",
             kLong + "\nsgmls: a, line 4\n" + kLong + "\n" + kIntro},
        Case{"BinaryBytesAreCopiedAndSearched", kBinary, kBinary + kIntro}),
    [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

// A full disk under the output stream: the failed write is told at once,
// not lost in the stream's buffer.
TEST(AnnotateReportFailureTest, WriteFailureIsReported) {
  std::string report = "sgmls: a, line 3\n";
  std::FILE* in = fmemopen(report.data(), report.size(), "r");
  std::FILE* out = win::sys::Stream(win::sys::Open("/dev/null", O_WRONLY), "w");
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);
  win::sys::FailNth(win::sys::Call::Write, 1, ENOSPC, /*sticky=*/true);
  LineReader reader;
  reader.file = in;
  EXPECT_EQ(AnnotateReport(reader, out, TwoFrames()), Annotation::WriteFailed);
  EXPECT_TRUE(win::sys::FaultFired());
  win::sys::Reset();
  std::fclose(in);
  std::fclose(out);
}

TEST(ReadErrorLineTest, TakesTheDigitsSevenCharactersBehindTheMark) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct {
    std::string text;
    std::int64_t line;
  } cases[] = {
      {", LINE 12 at", 12},
      {", LINE:0012x", 12},
      {", LINE 2147483648", 2147483648},
      {", LINE  12", 0},  // a second blank stands where the digits begin
      {", LINE", 0},
      {", LINE ", 0},
      {", LINE -3", 0},
      {", LINE 123456789012345678901234567890", kMax},
      {", LINE 9223372036854775807", kMax},
      {", LINE 9223372036854775808", kMax},
      {", LINE 0000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadErrorLine(c.text.data(), c.text.size(), 0), c.line) << c.text;
  }
}

TEST(FindFrameForLineTest, TakesTheLastFrameStartingAtOrBeforeTheLine) {
  FrameTable table = TwoFrames();
  table.records.push_back(Record(30, '"', "Last"));
  struct {
    std::int64_t line;
    std::size_t frame;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {9, 0}, {10, 1}, {29, 1}, {30, 2},
               {std::numeric_limits<std::int64_t>::max(), 2}};
  for (const auto& c : cases) EXPECT_EQ(FindFrameForLine(table, c.line), c.frame) << c.line;
}

TEST(WriteLabelLineTest, KeepsTheLabelAsWritten) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  ASSERT_TRUE(WriteLabelLine(out, Record(7, '\'', "Two\nlines")));
  ASSERT_TRUE(WriteLabelLine(out, Record(123456, '"', "")));
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  EXPECT_EQ(text,
            "       ZUVA FRAME LABEL: 'Two\nlines' (frame starts on line 7)\n\n"
            "       ZUVA FRAME LABEL: \"\" (frame starts on line 123456)\n\n");
}

}  // namespace
}  // namespace frmnote
