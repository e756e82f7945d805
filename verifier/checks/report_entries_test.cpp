// The exact bytes of every entry writer in both verdicts, the frame header
// rule, the pieces entries are gathered into, a piece lost to a failed
// write, and what is on disk whenever a box is up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "verifier/checks/report.h"
#include "verifier/checks/reset_state.h"
#include "verifier/checks/test_support.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"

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

// Every piece written to the report, as the system saw it.
std::vector<std::string> writes;

void RecordWrites() {
  writes.clear();
  win::sys::ops().write = [](int fd, const void* buf, size_t count) -> ssize_t {
    const ssize_t moved = ::write(fd, buf, count);
    if (moved > 0) writes.emplace_back(static_cast<const char*>(buf), static_cast<size_t>(moved));
    return moved;
  };
}

// Entries of many sizes, each NOT FOUND; returns them as the report must
// hold them, one string an entry.
std::vector<std::string> WriteEntries(int count) {
  std::vector<std::string> entries;
  report.FrameHeaderWritten = true;
  report.EntryNotFound = true;
  for (int i = 0; i < count; ++i) {
    const std::string value(static_cast<std::size_t>(i * 37 % 240), static_cast<char>('a' + i % 26));
    const scanner::Table table = MakeTable("FRAME", "STYLE", value.c_str());
    ReportTagEntry(&table, 0, EntryKind::File);
    entries.push_back(testing::TagEntry(false, "FRAME", "STYLE", "FILE", value));
  }
  return entries;
}

// Entries are gathered into pieces of at most 32,768 bytes that hold whole
// entries only; a piece goes when the next entry would not fit, and the
// rest when the report is closed. The file holds every entry in order.
TEST_F(ReportEntries, EntriesAreWrittenInWholePiecesOfUpTo32768Bytes) {
  Open();
  RecordWrites();
  const std::vector<std::string> entries = WriteEntries(2000);
  const long beforeClose = win::sys::CallCount(win::sys::Call::Write);
  const std::string written = Close();
  std::string expected;
  for (const std::string& entry : entries) expected += entry;
  EXPECT_EQ(written, expected);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(win::sys::CallCount(win::sys::Call::Write), static_cast<long>(writes.size()));
  EXPECT_EQ(beforeClose + 1, static_cast<long>(writes.size())) << "the close writes the rest";

  std::size_t next = 0;  // the first entry of the piece
  for (std::size_t w = 0; w < writes.size(); ++w) {
    SCOPED_TRACE("piece " + std::to_string(w));
    EXPECT_LE(writes[w].size(), ReportPiece);
    std::size_t size = 0;
    while (next < entries.size() && size < writes[w].size()) size += entries[next++].size();
    EXPECT_EQ(size, writes[w].size()) << "a piece ends inside an entry";
    if (w + 1 < writes.size()) {
      ASSERT_LT(next, entries.size());
      EXPECT_GT(size + entries[next].size(), ReportPiece) << "the next entry would have fit";
    }
  }
  EXPECT_EQ(next, entries.size());
  win::sys::Reset();
}

// A piece that cannot be written is lost whole and the failure is kept for
// the run to tell (it fails the run); the pieces after it still go.
TEST_F(ReportEntries, AFailedWriteLosesItsPieceAndIsKept) {
  Open();
  RecordWrites();
  win::sys::FailNth(win::sys::Call::Write, 2, ENOSPC);
  const std::vector<std::string> entries = WriteEntries(2000);
  const std::string written = Close();
  EXPECT_TRUE(win::sys::FaultFired());
  EXPECT_EQ(report.ReportWriteError, ENOSPC);
  ASSERT_GE(writes.size(), 2u);  // the first piece and the ones after the lost one
  std::string all;
  for (const std::string& entry : entries) all += entry;
  const std::size_t lost = all.size() - written.size();
  EXPECT_GT(lost, 0u);
  EXPECT_LE(lost, ReportPiece);
  EXPECT_EQ(written, all.substr(0, writes[0].size()) + all.substr(writes[0].size() + lost));
  win::sys::Reset();
}

// Through a message box: every box, whichever part of the program shows it,
// finds the report on disk holding every entry written before it, and
// none after it.
class DiskAtEachBox : public win::ScriptedFrontEnd {
 public:
  explicit DiskAtEachBox(std::string report) : report_(std::move(report)) {}
  int ShowMessageBox(win::HWND owner, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    seen.push_back({caption, win::testing::ReadFile(report_)});
    return ScriptedFrontEnd::ShowMessageBox(owner, text, caption, type);
  }
  struct Seen {
    std::string caption;
    std::string onDisk;
  };
  std::vector<Seen> seen;

 private:
  std::string report_;
};

// The report up to the end of the line that holds the last of the markers
// (each looked for behind the one before).
std::string Through(const std::string& report, std::initializer_list<const char*> markers) {
  std::size_t at = 0;
  for (const char* marker : markers) {
    at = report.find(marker, at);
    if (at == std::string::npos) return "marker " + std::string(marker) + " not in the report";
  }
  return report.substr(0, report.find("\r\n", at) + 2);
}

using ReportAtBoxes = testing::CheckRun;

TEST_F(ReportAtBoxes, EveryBoxSeesEveryEntryWrittenBeforeIt) {
  Write("other.ide", "<FILE><FRAME LABEL=\"X\"></FRAME><FRAME LABEL=\"X\"></FRAME></FILE>");
  testing::PicFile pic;
  pic.graphic = "lost.gif";
  pic.count = 1;  // and no record: the read of the first fails
  pic.neighbours = false;
  Write("short.pic", pic.Bytes());
  // The markup errors stand behind a SET, where the index build, which
  // reads with '<', does not meet them.
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\">\n"
        "<GRAPHIC BOARDNO=\"gone1.bmp\"><?SET MARKUPST=\"[\">\n"
        "[ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG>\n"  // a 33-character name: a warning
        "[GRAPHIC BOARDNO=\"gone2.bmp\">\n"
        "[?DISPLAY TEXT=\"!other.ide!X\">\n"  // its index build finds X twice
        "[GRAPHIC BOARDNO=\"gone3.bmp\">\n"
        "[GRAPHIC BOARDNO=\"short.pic\">\n"  // its record cannot be read
        "[GRAPHIC BOARDNO=\"gone4.bmp\">\n"
        "[/FRAME></FRAME><FRAME LABEL=\"TWO\">\n"
        "<GRAPHIC BOARDNO=\"gone5.bmp\"><?SET MARKUPST=\"[\">\n"
        "[P A=1 B=1 C=1 D=1 E=1 F=1 G=1 H=1 I=1 J=1 K=1 L=1 M=1 N=1 O=1 P=1>\n"  // the end
        "</FRAME></FILE>");
  // Run again over the report of the run before, and over one whose
  // first bytes differ, each box sees the same: the earlier report's bytes
  // behind what was written are gone before any box shows.
  std::string first;
  for (const char* earlier : {"", "repeated", "different"}) {
    SCOPED_TRACE(std::string("earlier report: ") + earlier);
    scanner::ResetState();  // the end left the walk inside a frame
    frameindex::ResetState();
    ResetState();
    std::remove(Path("main.FRM").c_str());
    std::remove(Path("other.FRM").c_str());
    if (*earlier == 'r') Write("verify.lnk", first + "and an earlier tail\r\n");
    if (*earlier == 'd') Write("verify.lnk", "an earlier report\r\n" + first);
    win::FlushNameCache();
    overEarlierReport = *earlier != '\0';
    DiskAtEachBox boxes(Path("verify.lnk"));
    win::SetFrontEnd(&boxes);
    EXPECT_THROW(VerifyAll("main.ide", false), win::ProgramExit);
    // The end came inside the walk: the report is still open.
    win::_lclose(report.ReportFile);
    report.ReportFile = win::HFILE_ERROR;
    const std::string written = win::testing::ReadFile(Path("verify.lnk"));
    if (first.empty()) first = written;
    EXPECT_EQ(written, first);

    const struct {
      const char* caption;
      std::string onDisk;
    } expected[] = {
        {"Processing Error", Through(written, {"gone1.bmp"})},
        {"Duplicate Frame Label", Through(written, {"gone2.bmp"})},
        {"", Through(written, {"gone3.bmp", "lost.gif", "NOTE"})},  // read failed
        {"Processing Error", Through(written, {"gone5.bmp"})},      // sixteen attributes
        {"", written},                                              // Unrecoverable Error!
    };
    ASSERT_EQ(boxes.seen.size(), std::size(expected));
    for (std::size_t i = 0; i < boxes.seen.size(); ++i) {
      SCOPED_TRACE("box " + std::to_string(i) + " " + boxes.seen[i].caption);
      EXPECT_EQ(boxes.seen[i].caption, expected[i].caption);
      EXPECT_EQ(boxes.seen[i].onDisk, expected[i].onDisk);
    }
    EXPECT_EQ(written.rfind(testing::FrameHeader("ONE") +
                                testing::TagEntry(false, "GRAPHIC", "BOARDNO", "FILE", "gone1.bmp"),
                            0),
              0u);
    EXPECT_NE(written.find("gone5.bmp"), std::string::npos);
    win::SetFrontEnd(&frontEnd);
  }
}

}  // namespace
}  // namespace checks
