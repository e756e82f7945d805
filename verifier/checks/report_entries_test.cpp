// The exact bytes of every entry writer in both verdicts, the frame header
// rule, and a line lost to a short write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/files.h"
#include "platform/sys.h"
#include "verifier/checks/report.h"
#include "verifier/checks/reset_state.h"
#include "verifier/checks/test_support.h"

namespace checks {
namespace {

scanner::Table MakeTable(const char* name, const char* attribute, const char* value) {
  scanner::Table table{};
  std::strcpy(table.name, name);
  table.count = 1;
  std::strcpy(table.entries[0].name, attribute);
  std::strcpy(table.entries[0].value, value);
  return table;
}

class ReportEntries : public ::testing::Test {
 protected:
  // A fresh report and report state for the frame INTRO.
  void Open() {
    ResetState();
    std::strcpy(report.CurrentFrameLabel, "INTRO");
    report.ReportFile = win::OpenFile(path_.c_str(), win::OF_CREATE | win::OF_READWRITE);
    ASSERT_NE(report.ReportFile, win::HFILE_ERROR);
  }
  void TearDown() override { win::sys::Reset(); }
  std::string Close() {
    win::_lclose(report.ReportFile);
    report.ReportFile = win::HFILE_ERROR;
    return win::testing::ReadFile(path_);
  }

  win::testing::TempDir dir_;
  std::string path_ = dir_ / "report.lnk";
};

// Each writer's lines, spelled out byte for byte. The spacing differs
// between writers; the NOT FOUND line of the tag writer alone has two
// blanks after "MESSAGE :".
TEST_F(ReportEntries, EachWriterWritesItsExactLines) {
  const scanner::Table frame = MakeTable("FRAME", "STYLE", "a.sty");
  const scanner::Table play = MakeTable("PLAY", "SOUND", "a.snd");
  struct Case {
    const char* what;
    bool notFound;
    std::function<void()> write;
    const char* expected;
  } cases[] = {
      {"tag NOT FOUND", true, [&] { ReportTagEntry(&frame, 0, EntryKind::File); },
       "\r\nTAG           :  'FRAME'\r\nATTRIBUTE:  'STYLE'\r\n"
       "MESSAGE :  FILE 'a.sty' NOT FOUND\r\n"},
      {"tag FOUND", false, [&] { ReportTagEntry(&frame, 0, EntryKind::Frame); },
       "\r\nTAG           :  'FRAME'\r\nATTRIBUTE:  'STYLE'\r\nMESSAGE : FRAME 'a.sty' FOUND\r\n"},
      {"instruction NOT FOUND", true, [&] { ReportInstructionEntry(&play, 0, EntryKind::Program); },
       "\r\nTAG           :  'PLAY'\r\nATTRIBUTE:  'SOUND'\r\n"
       "MESSAGE : PROGRAM 'a.snd' NOT FOUND\r\n"},
      {"instruction FOUND", false, [&] { ReportInstructionEntry(&play, 0, EntryKind::File); },
       "\r\nTAG           :  'PLAY'\r\nATTRIBUTE:  'SOUND'\r\nMESSAGE : FILE 'a.snd' FOUND\r\n"},
      {"note NOT FOUND", true,
       [] { ReportNoteEntry("GRAPHIC", "BOARDNO", "FILE: 'x.bmp'", "This is it 'p.pl'"); },
       "\r\nTAG           :  'GRAPHIC'\r\nATTRIBUTE:  'BOARDNO'\r\n"
       "MESSAGE : FILE: 'x.bmp'  NOT FOUND\r\nNOTE         : This is it 'p.pl'  \r\n"},
      {"note FOUND", false, [] { ReportNoteEntry("DISPLAY", "PICTURE", "FILE: 'x.bmp'", "n"); },
       "\r\nTAG           :  'DISPLAY'\r\nATTRIBUTE:  'PICTURE'\r\n"
       "MESSAGE : FILE: 'x.bmp' FOUND\r\nNOTE         : n  \r\n"},
      {"hotspot NOT FOUND", true, [] { ReportHotspotEntry("Go on"); },
       "\r\nTAG          :  HOTSPOT\r\nMESSAGE: frame 'Go on' NOT FOUND\r\n"},
      {"hotspot FOUND", false, [] { ReportHotspotEntry(""); },
       "\r\nTAG          :  HOTSPOT\r\nMESSAGE: frame '' FOUND\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    report.FrameHeaderWritten = true;
    report.EntryNotFound = c.notFound;
    c.write();
    EXPECT_EQ(Close(), c.expected);
    // The writers leave the counters to the checks.
    EXPECT_EQ(report.FileErrorCount, 0);
    EXPECT_EQ(report.FrameErrorCount, 0);
  }
}

// The header comes once, before the frame's first entry; the hotspot
// entry's own header has no leading empty line.
TEST_F(ReportEntries, FrameHeaderPrecedesTheFirstEntryOnly) {
  const scanner::Table frame = MakeTable("FRAME", "IMAGE", "i.bmp");
  Open();
  report.EntryNotFound = true;
  ReportTagEntry(&frame, 0, EntryKind::File);
  ReportNoteEntry("GRAPHIC", "BOARDNO", "m", "n");
  EXPECT_TRUE(report.FrameHeaderWritten);
  EXPECT_EQ(Close(),
            "\r\n*******  FRAME TO VERIFY:  'INTRO'  *******\r\n"
            "\r\nTAG           :  'FRAME'\r\nATTRIBUTE:  'IMAGE'\r\n"
            "MESSAGE :  FILE 'i.bmp' NOT FOUND\r\n"
            "\r\nTAG           :  'GRAPHIC'\r\nATTRIBUTE:  'BOARDNO'\r\n"
            "MESSAGE : m  NOT FOUND\r\nNOTE         : n  \r\n");

  Open();
  report.EntryNotFound = true;
  ReportHotspotEntry("X");
  ReportHotspotEntry("Y");
  EXPECT_EQ(Close(),
            "*******  FRAME TO VERIFY:  'INTRO'  *******\r\n"
            "\r\nTAG          :  HOTSPOT\r\nMESSAGE: frame 'X' NOT FOUND\r\n"
            "\r\nTAG          :  HOTSPOT\r\nMESSAGE: frame 'Y' NOT FOUND\r\n");

  Open();
  WriteFrameHeader();
  WriteFrameHeader();
  EXPECT_EQ(Close(), "\r\n*******  FRAME TO VERIFY:  'INTRO'  *******\r\n");
}

// A label that fills its whole field is shown whole, and nothing beyond
// the field is read.
TEST_F(ReportEntries, LabelFillingItsFieldIsShownWhole) {
  Open();
  std::memset(report.CurrentFrameLabel, 'L', sizeof report.CurrentFrameLabel);
  WriteFrameHeader();
  EXPECT_EQ(Close(), "\r\n*******  FRAME TO VERIFY:  '" + std::string(66, 'L') + "'  *******\r\n");
}

// A line that cannot be written is dropped; the lines after it still go.
TEST_F(ReportEntries, ShortWriteDropsOnlyThatLine) {
  static int calls;
  calls = 0;
  win::sys::ops().write = [](int fd, const void* buf, size_t count) -> ssize_t {
    if (++calls == 1) {  // the TAG line: the disk refuses it
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, buf, count);
  };
  const scanner::Table play = MakeTable("PLAY", "SOUND", "s.wav");
  Open();
  report.FrameHeaderWritten = true;
  report.EntryNotFound = true;
  ReportInstructionEntry(&play, 0, EntryKind::File);
  win::sys::Reset();
  EXPECT_EQ(Close(), "ATTRIBUTE:  'SOUND'\r\nMESSAGE : FILE 's.wav' NOT FOUND\r\n");
}

}  // namespace
}  // namespace checks
