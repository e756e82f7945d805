// The verification run, pressed through DLGPROCVERIFY on the scripted
// front end with the real loader, scanner and checks beneath it.
#include "verifier/app/start_verify.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "verifier/app/app_fixture.h"
#include "verifier/app/resources.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/scanner/scanner.h"

namespace app {
namespace {

using Fe = win::ScriptedFrontEnd;
using testing::FileHeader;
using testing::FrameHeader;
using testing::Normalized;
using win::testing::Exists;
using win::testing::ReadFile;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

class StartVerifyTest : public testing::AppTest {
 protected:
  // A twelve-frame document whose FILE tag names a frame that is missing.
  std::string TwelveFrames() {
    testing::DocShape shape;
    shape.frames = 12;
    shape.file = "<FILE HELP=\"NOWHERE\">";
    return Write("doc12.ide", shape.Render());
  }
  std::string Frames(const std::string& name, const testing::DocShape& shape) {
    return Write(name, shape.Render());
  }
};

TEST_F(StartVerifyTest, AllFramesFromFiveSkipsTheDocumentHeaderAndCompletes) {
  const std::string doc = TwelveFrames();
  const std::string name = Normalized(doc);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), Path("doc12.LNK"));
    win::user::Click(dialog, IDC_ALLMESSAGES);
    win::user::Type(dialog, IDC_STARTFRAME, "5");
    const auto boxes = Verify(dialog);
    ASSERT_EQ(Captions(boxes), std::vector<std::string>{"Status"});
    EXPECT_EQ(boxes[0].text, "Link Verification Complete");
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "12");
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "0");
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "0");
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "5");  // All Frames leaves it
    EXPECT_EQ(run.LastResult, RunResult::Completed);
    EXPECT_EQ(checks::report.CurrentIdeFile, name);

    std::string expected = FileHeader(name);
    for (int n = 5; n <= 12; ++n) expected += FrameHeader("F" + std::to_string(n));
    EXPECT_EQ(ReadFile(Path("doc12.LNK")), expected);

    // From frame 1 the header is checked: its entry follows the file
    // header directly and counts for the file only.
    win::user::Type(dialog, IDC_STARTFRAME, "1");
    frontEnd_.QueueAnswer(win::IDYES);
    EXPECT_EQ(Captions(Verify(dialog)), (std::vector<std::string>{"Warning", "Status"}));
    const std::string report = ReadFile(Path("doc12.LNK"));
    EXPECT_EQ(report.rfind(FileHeader(name) + "\r\nTAG", 0), 0u) << report;
    EXPECT_LT(report.find("NOT FOUND"), report.find(FrameHeader("F1")));
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "0");
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, OneFrameAdvancesTheStartFrameAndStaysOnTheLast) {
  const std::string doc = TwelveFrames();
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    win::user::Click(dialog, IDC_ALLMESSAGES);
    win::user::Click(dialog, IDC_VERIFYONE);
    win::user::Type(dialog, IDC_STARTFRAME, "3");
    EXPECT_TRUE(Captions(Verify(dialog)).empty());
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "3");
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "4");

    // Goto ZUVA Author opens the document at the frame just verified.
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], "Z:/programs/kompo.exe -userid00001 !" + doc + "!#3");

    win::user::Type(dialog, IDC_STARTFRAME, "12");
    EXPECT_EQ(Captions(Verify(dialog)), std::vector<std::string>{"Status"});
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "12");
    EXPECT_EQ(Captions(Verify(dialog)), std::vector<std::string>{"Status"});
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "12");

    const std::string name = Normalized(doc);
    EXPECT_EQ(ReadFile(Path("doc12.LNK")),
              FileHeader(name) + FrameHeader("F3") + FrameHeader("F12") + FrameHeader("F12"));

    // An All Frames run that reached the end leaves the next one-frame
    // run's start frame where it was, once.
    win::user::Click(dialog, IDC_VERIFYALL);
    win::user::Type(dialog, IDC_STARTFRAME, "11");
    frontEnd_.QueueAnswer(win::IDYES);  // Append is off again: replace
    EXPECT_EQ(Captions(Verify(dialog)), (std::vector<std::string>{"Warning", "Status"}));
    win::user::Click(dialog, IDC_VERIFYONE);
    win::user::Type(dialog, IDC_STARTFRAME, "3");
    EXPECT_TRUE(Captions(Verify(dialog)).empty());
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "3");
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "4");
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, AStartFrameOutsideTheDocumentIsRefusedAfterTheFileHeader) {
  const std::string doc = TwelveFrames();
  const char* starts[] = {"0", "13", "", "abc", "65537", " 3x", "-1"};
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    for (const char* start : starts) {
      std::remove(Path("doc12.LNK").c_str());
      win::FlushNameCache();
      win::SetDlgItemText(dialog, IDC_STARTFRAME, start);
      const auto boxes = Verify(dialog);
      ASSERT_EQ(Captions(boxes), std::vector<std::string>{"ERROR"}) << start;
      EXPECT_EQ(boxes[0].text, "Invalid starting frame number");
      EXPECT_EQ(run.LastResult, RunResult::InvalidStart);
      EXPECT_EQ(checks::report.ReportFile, win::HFILE_ERROR);
      EXPECT_EQ(ReadFile(Path("doc12.LNK")), FileHeader(Normalized(doc))) << start;
      EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");
      EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), start);
    }
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, ErrorsOnlyDeletesAReportWithoutErrors) {
  testing::DocShape shape;
  shape.frames = 2;
  shape.attrs[1] = "NEXT=\"F2\"";
  const std::string doc = Frames("clean.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    EXPECT_EQ(Captions(Verify(dialog)), std::vector<std::string>{"Status"});
    EXPECT_FALSE(Exists(Path("clean.LNK")));
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));
    // The file dialogs start where the document was loaded from.
    EXPECT_EQ(win::CurrentDirectory(), dir_.path());

    // Report All Messages keeps it, with every FOUND entry.
    win::user::Click(dialog, IDC_ALLMESSAGES);
    Verify(dialog);
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));
    const std::string name = Normalized(doc);
    EXPECT_EQ(ReadFile(Path("clean.LNK")),
              FileHeader(name) + FrameHeader("F1") +
                  "\r\nTAG           :  'FRAME'\r\nATTRIBUTE:  'NEXT'\r\n"
                  "MESSAGE : FRAME 'F2' FOUND\r\n" +
                  FrameHeader("F2"));

    // The report it replaced is gone for good: this run's report, holding
    // no error, is deleted.
    win::CheckDlgButton(dialog, IDC_ALLMESSAGES, 0);
    frontEnd_.QueueAnswer(win::IDYES);
    Verify(dialog);
    EXPECT_FALSE(Exists(Path("clean.LNK")));
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, AReportThatHeldEarlierContentIsKeptWhenAppendedToWithoutErrors) {
  testing::DocShape shape;
  const std::string doc = Frames("clean.ide", shape);
  Write("clean.LNK", "earlier report\r\n");
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    win::user::Click(dialog, IDC_APPEND);
    Verify(dialog);
    EXPECT_EQ(ReadFile(Path("clean.LNK")), "earlier report\r\n" + FileHeader(Normalized(doc)));
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));

    // Created by this run and holding no error: deleted.
    std::remove(Path("clean.LNK").c_str());
    win::FlushNameCache();
    Verify(dialog);
    EXPECT_FALSE(Exists(Path("clean.LNK")));
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));

    // An empty report counts as one this run made.
    Write("clean.LNK", "");
    Verify(dialog);
    EXPECT_FALSE(Exists(Path("clean.LNK")));
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, OneFrameRunsOnOneFileShareTheFileHeaderAndSumTheirErrors) {
  testing::DocShape shape;
  shape.frames = 3;
  shape.attrs[1] = "NEXT=\"MISSING\"";
  shape.attrs[2] = "PREVIOUS=\"GONE\" NEXT=\"LOST\"";
  const std::string doc = Frames("errors.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    win::user::Click(dialog, IDC_VERIFYONE);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "2");
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "3");
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "3");

    const std::string report = ReadFile(Path("errors.LNK"));
    EXPECT_EQ(Count(report, "FILE TO VERIFY"), 1u);
    EXPECT_EQ(Count(report, "NOT FOUND"), 3u);
    EXPECT_EQ(report.rfind(FileHeader(Normalized(doc)) + FrameHeader("F1"), 0), 0u);

    // All Frames starts the count afresh every run.
    win::user::Click(dialog, IDC_VERIFYALL);
    win::user::Click(dialog, IDC_APPEND);  // on, by the user
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "3");
    EXPECT_EQ(Count(ReadFile(Path("errors.LNK")), "FILE TO VERIFY"), 1u);
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, AnotherFileBetweenRunsResetsTheCountAndWritesItsHeader) {
  testing::DocShape shape;
  shape.attrs[1] = "NEXT=\"MISSING\"";
  const std::string a = Frames("a.ide", shape);
  const std::string b = Frames("b.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, a);
    win::user::Click(dialog, IDC_VERIFYONE);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    AddAndSelect(dialog, b);  // appending: the report name stays
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), Path("a.LNK"));
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    win::user::Select(dialog, IDC_FILELIST, 0);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");

    const std::string report = ReadFile(Path("a.LNK"));
    const std::size_t first = report.find(FileHeader(Normalized(a)));
    const std::size_t second = report.find(FileHeader(Normalized(b)));
    const std::size_t third = report.rfind(FileHeader(Normalized(a)));
    EXPECT_EQ(first, 0u);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(second, std::string::npos);
    EXPECT_EQ(Count(report, "NOT FOUND"), 3u);
    win::user::Click(dialog, IDC_EXIT);
  });
}

// A run remembers what it found only while it lasts: the next one sees a
// picture and a document made since.
TEST_F(StartVerifyTest, EachRunLooksAtTheFilesAfresh) {
  testing::DocShape shape;
  shape.attrs[1] = "IMAGE=\"pic.bmp\" NEXT=\"!other.ide!F1\"";
  const std::string doc = Frames("doc.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "2");

    Write("pic.bmp", "BM");
    Frames("other.ide", testing::DocShape{});
    frontEnd_.QueueAnswer(win::IDYES);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "0") << ReadFile(Path("doc.LNK"));
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, AnExistingReportIsReplacedOnlyAfterYes) {
  testing::DocShape shape;
  shape.attrs[1] = "NEXT=\"MISSING\"";
  const std::string doc = Frames("doc.ide", shape);
  Write("doc.LNK", "keep me");
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    const auto boxes = Verify(dialog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text, "File <" + Path("doc.LNK") + "> exists.\r\nOverwrite it?");
    EXPECT_EQ(boxes[0].type & win::MB_TYPEMASK, win::MB_YESNO);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(run.LastResult, RunResult::OverwriteRefused);
    EXPECT_EQ(ReadFile(Path("doc.LNK")), "keep me");
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");

    frontEnd_.QueueAnswer(win::IDYES);
    Verify(dialog);
    EXPECT_EQ(run.LastResult, RunResult::Completed);
    const std::string report = ReadFile(Path("doc.LNK"));
    EXPECT_EQ(report.rfind(FileHeader(Normalized(doc)), 0), 0u);
    EXPECT_EQ(Count(report, "NOT FOUND"), 1u);
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, RunsThatCannotStartSayWhyAndLeaveTheDialog) {
  testing::DocShape shape;
  const std::string doc = Frames("doc.ide", shape);
  RunDialog([&](win::HWND dialog) {
    win::EnableDlgItem(dialog, IDC_VIEWOUTPUT, win::FALSE);
    auto boxes = Verify(dialog);  // nothing selected
    ASSERT_EQ(Captions(boxes), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(boxes[0].text, "Could not load IDE file. Make sure a file has been selected.");
    EXPECT_EQ(run.LastResult, RunResult::LoadFailed);
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));

    AddAndSelect(dialog, Path("missing.ide"));
    boxes = Verify(dialog);
    ASSERT_EQ(Captions(boxes), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(boxes[0].text, "Could not load IDE file. Make sure a file has been selected.");

    AddAndSelect(dialog, doc);
    for (const bool append : {false, true}) {
      if (append) win::user::Click(dialog, IDC_APPEND);
      win::SetDlgItemText(dialog, IDC_OUTPUTFILE, Path("no/such/dir/r.lnk").c_str());
      boxes = Verify(dialog);
      ASSERT_EQ(Captions(boxes), std::vector<std::string>{"ERROR"});
      EXPECT_EQ(boxes[0].text, "Cannot open output file");
      EXPECT_EQ(run.LastResult, RunResult::ReportNotOpened);
    }
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, TheMarkupOpenerComesBackAfterEveryFrame) {
  testing::DocShape shape;
  shape.frames = 2;
  // Frame 1 opens markup with '[' from its SET on, so its '<' tag is text.
  shape.bodies[1] = "<?SET MARKUPST=\"[\">\n<GRAPHIC BOARDNO=\"hidden.pic\">\n[/FRAME]";
  shape.attrs[2] = "NEXT=\"MISSING\"";
  const std::string doc = Frames("set.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    Verify(dialog);
    EXPECT_EQ(scanner::scan.MarkupStartChar, '<');
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    const std::string report = ReadFile(Path("set.LNK"));
    EXPECT_EQ(report.find("hidden.pic"), std::string::npos);
    EXPECT_NE(report.find("MISSING"), std::string::npos);
    win::user::Click(dialog, IDC_EXIT);
  });
}

// The reload of the document being verified fails for this test's document.
int FailReloadOfVerified(char* name) {
  if (std::strstr(name, "verified.ide") != nullptr) return 0;
  return frameindex::LoadIdeFile(name);
}

TEST_F(StartVerifyTest, AFailedReloadEndsTheRunWithTheCountsShown) {
  testing::DocShape other;
  other.frames = 1;
  Frames("other.ide", other);
  testing::DocShape shape;
  shape.frames = 2;
  shape.attrs[1] = "PREVIOUS=\"LOST\" NEXT=\"!other.ide!F1\"";
  shape.attrs[2] = "NEXT=\"ALSOLOST\"";
  const std::string doc = Frames("verified.ide", shape);

  checks::referenceHooks.LoadIdeFile = FailReloadOfVerified;
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    const auto boxes = Verify(dialog);
    ASSERT_EQ(Captions(boxes), std::vector<std::string>{"ERROR"});
    EXPECT_NE(boxes[0].text.find(Normalized(doc)), std::string::npos) << boxes[0].text;
    EXPECT_EQ(run.LastResult, RunResult::ReloadFailed);
    EXPECT_EQ(checks::report.ReportFile, win::HFILE_ERROR);
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "1");
    // Frame 2 was not walked; the report keeps what was written.
    const std::string report = ReadFile(Path("verified.LNK"));
    EXPECT_NE(report.find("LOST"), std::string::npos);
    EXPECT_EQ(report.find("ALSOLOST"), std::string::npos);

    // The next run loads the document afresh.
    checks::referenceHooks.LoadIdeFile = nullptr;
    frontEnd_.QueueAnswer(win::IDYES);
    EXPECT_EQ(Captions(Verify(dialog)), (std::vector<std::string>{"Warning", "Status"}));
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "2");
    win::user::Click(dialog, IDC_EXIT);
  });
  checks::referenceHooks.LoadIdeFile = nullptr;
}

// A stop asked for from outside (the batch command's signal handler) ends
// the run before the next reference, without a box, the report closed and
// kept as after a failed reload.
TEST_F(StartVerifyTest, AStopRequestEndsTheRunBeforeTheNextReferenceAndKeepsTheReport) {
  testing::DocShape shape;
  shape.frames = 2;
  shape.attrs[1] = "PREVIOUS=\"LOST\" NEXT=\"ALSOLOST\"";
  shape.bodies[1] = "<HOTSPOT>LATER</HOTSPOT>\n";
  shape.attrs[2] = "NEXT=\"GONE\"";
  const std::string doc = Frames("stopped.ide", shape);
  testing::DocShape clean;
  const std::string cleanDoc = Frames("clean.ide", clean);
  checks::SetVerdictSink([](const checks::Verdict&) { checks::RequestStop(15); });
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    EXPECT_TRUE(Verify(dialog).empty());
    EXPECT_EQ(run.LastResult, RunResult::Interrupted);
    EXPECT_EQ(checks::report.ReportFile, win::HFILE_ERROR);
    EXPECT_EQ(run.PreviousIdeFile, Normalized(doc));
    const std::string report = ReadFile(Path("stopped.LNK"));
    EXPECT_NE(report.find("LOST"), std::string::npos);
    EXPECT_EQ(report.find("ALSOLOST"), std::string::npos);  // the same tag
    EXPECT_EQ(report.find("LATER"), std::string::npos);     // the same frame
    EXPECT_EQ(report.find("GONE"), std::string::npos);      // the next frame
    EXPECT_EQ(report.back(), '\n');  // the entry written is whole

    // A clean document stopped before its first reference: a completed run
    // would delete its report, a stopped one may not.
    checks::ClearStopRequest();
    checks::RequestStop(2);
    AddAndSelect(dialog, cleanDoc);
    EXPECT_TRUE(Verify(dialog).empty());
    EXPECT_EQ(run.LastResult, RunResult::Interrupted);
    EXPECT_EQ(ReadFile(Path("clean.LNK")), FileHeader(Normalized(cleanDoc)));
    win::user::Click(dialog, IDC_EXIT);
  });
  checks::SetVerdictSink(nullptr);
  checks::ClearStopRequest();
}

// The current directory follows the document verified last, so relative
// lines of a domain list are looked for from the list's own directory.
TEST_F(StartVerifyTest, RelativeDomainListEntriesAreFoundFromTheListsDirectory) {
  testing::DocShape shape;
  Write("lists/sub/a.ide", shape.Render());
  Write("lists/sub/b.ide", shape.Render());
  const std::string list = Write("lists/docs.lst", "sub/a.ide\nsub/b.ide\n");
  const std::string report = Path("out.lnk");
  RunDialog([&](win::HWND dialog) {
    frontEnd_.QueueFile(list);
    win::user::Click(dialog, IDC_ADDDOMAIN);
    for (const int entry : {0, 1, 0}) {
      win::user::Select(dialog, IDC_FILELIST, entry);
      win::SetDlgItemText(dialog, IDC_OUTPUTFILE, report.c_str());
      EXPECT_EQ(Captions(Verify(dialog)), std::vector<std::string>{"Status"}) << "entry " << entry;
    }
    // The name proposed for an entry is found from where the entry is, so
    // the report lands beside its document whatever the load made current.
    win::user::Click(dialog, IDC_ALLMESSAGES);
    win::user::Select(dialog, IDC_FILELIST, 1);
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), Path("lists") + "/sub/b.LNK");
    EXPECT_EQ(Captions(Verify(dialog)), std::vector<std::string>{"Status"});
    EXPECT_EQ(ReadFile(Path("lists/sub/b.LNK")).rfind("\r\nFILE TO VERIFY:", 0), 0u);
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(StartVerifyTest, ErrorCountsDoNotWrapAt65536) {
  // Exactly 65,536 errors: a 16-bit count reads 0 and the report would go.
  testing::DocShape shape;
  std::string body;
  for (int i = 0; i < 65536; ++i) body += "<HOTSPOT>GONE</HOTSPOT>\n";
  shape.bodies[1] = body;
  const std::string doc = Frames("many.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    Verify(dialog);
    EXPECT_EQ(Fe::Text(dialog, IDC_FRAMEERRORS), "65536");
    EXPECT_EQ(Fe::Text(dialog, IDC_FILEERRORS), "65536");
    EXPECT_EQ(checks::report.FileErrorCount, 65536u);
    EXPECT_EQ(Count(ReadFile(Path("many.LNK")), "NOT FOUND"), 65536u);
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));
    win::user::Click(dialog, IDC_EXIT);
  });
}

// The report is written in pieces of whole entries; a disk that fills up
// after the first piece loses the rest, and the run fails.
TEST_F(StartVerifyTest, AFailedReportWriteIsSaidOnceAndFailsTheRun) {
  testing::DocShape shape;
  shape.frames = 600;  // some 60 KB of report: two pieces
  for (int n = 1; n <= shape.frames; ++n) shape.attrs[n] = "NEXT=\"LOST\"";
  const std::string doc = Frames("doc.ide", shape);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    Verify(dialog);  // builds the index file, so that only report writes remain
    const std::string whole = ReadFile(Path("doc.LNK"));
    Write("doc.LNK", "an earlier report\r\n");  // not repeated: every piece is written
    win::FlushNameCache();
    frontEnd_.QueueAnswer(win::IDYES);
    win::sys::FailNth(win::sys::Call::Write, 2, ENOSPC, true);
    const auto boxes = Verify(dialog);
    win::sys::Reset();
    ASSERT_EQ(Captions(boxes), (std::vector<std::string>{"Warning", "ERROR"}));
    EXPECT_EQ(boxes[1].text, "Could not write output file <" + Path("doc.LNK") +
                                 ">: No space left on device.\r\nThe report is incomplete.");
    EXPECT_EQ(run.LastResult, RunResult::ReportWriteFailed);
    // What did reach the report stays: the first piece, whole entries.
    const std::string kept = ReadFile(Path("doc.LNK"));
    EXPECT_GT(kept.size(), 30000u);
    EXPECT_LE(kept.size(), 32768u);
    EXPECT_EQ(whole.rfind(kept, 0), 0u);
    EXPECT_EQ(whole.compare(kept.size(), 2, "\r\n"), 0) << "the piece ends inside an entry";
    win::user::Click(dialog, IDC_EXIT);
  });
}

// A report verified again is opened over the earlier one's bytes, and
// what the run writes that repeats them is not written again: whatever the
// earlier report held, the file comes out as if emptied and written whole,
// its time moved as a write moves it. Repeated bytes cost no write and no
// cut; a cut that fails is a failed report write, a touch that fails
// costs the report only its time.
TEST_F(StartVerifyTest, AReportVerifiedAgainHoldsWhatAnEmptiedOneWould) {
  testing::DocShape shape;
  shape.frames = 600;  // some 60 KB of report: two pieces
  for (int n = 1; n <= shape.frames; ++n) shape.attrs[n] = "NEXT=\"LOST\"";
  const std::string doc = Frames("doc.ide", shape);
  const std::string report = Path("doc.LNK");
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    Verify(dialog);
    const std::string whole = ReadFile(report);
    ASSERT_GT(whole.size(), checks::ReportPiece + 10000);
    const auto changed = [&](std::size_t at) {
      std::string bytes = whole;
      bytes[at] = bytes[at] == 'X' ? 'Y' : 'X';
      return bytes;
    };
    const struct {
      const char* what;
      std::string earlier;
      bool repeated;  // nothing to write or cut
    } cases[] = {
        {"the very bytes", whole, true},
        {"the bytes and a tail", whole + "an earlier tail\r\n", false},
        {"the first 40,000 bytes", whole.substr(0, 40000), false},
        {"a byte changed in the second piece", changed(checks::ReportPiece + 100), false},
        {"a byte changed in the first piece", changed(10), false},
        {"another, short report", "an earlier report\r\n", false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Write("doc.LNK", c.earlier);
      const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, report.c_str(), past, 0), 0);
      win::FlushNameCache();
      win::sys::Reset();
      frontEnd_.QueueAnswer(win::IDYES);
      Verify(dialog);
      EXPECT_EQ(run.LastResult, RunResult::Completed);
      EXPECT_EQ(ReadFile(report), whole);
      struct stat st;
      ASSERT_EQ(stat(report.c_str(), &st), 0);
      EXPECT_GT(st.st_mtim.tv_sec, past[1].tv_sec);
      const long written = win::sys::CallCount(win::sys::Call::Write) +
                           win::sys::CallCount(win::sys::Call::Ftruncate);
      EXPECT_EQ(written == 0, c.repeated) << written;
    }

    const struct {
      win::sys::Call call;
      RunResult result;
    } faults[] = {{win::sys::Call::Ftruncate, RunResult::ReportWriteFailed},
                  {win::sys::Call::Futimens, RunResult::Completed}};
    for (const auto& fault : faults) {
      SCOPED_TRACE(static_cast<int>(fault.call));
      Write("doc.LNK", fault.call == win::sys::Call::Futimens ? whole : changed(40000));
      win::FlushNameCache();
      frontEnd_.QueueAnswer(win::IDYES);
      win::sys::FailNth(fault.call, 1, EIO);
      const auto boxes = Verify(dialog);
      EXPECT_TRUE(win::sys::FaultFired());
      win::sys::Reset();
      EXPECT_EQ(run.LastResult, fault.result);
      if (fault.result == RunResult::Completed) {
        EXPECT_EQ(ReadFile(report), whole);
      } else {
        ASSERT_EQ(Captions(boxes), (std::vector<std::string>{"Warning", "ERROR"}));
        EXPECT_EQ(boxes[1].text, "Could not write output file <" + report +
                                     ">: Input/output error.\r\nThe report is incomplete.");
      }
    }
    win::user::Click(dialog, IDC_EXIT);
  });
}

// For N = 1, 2, 3 ... the Nth call of one kind fails during a whole run
// that appends to a report with earlier content and builds the index files
// of two documents, until a run passes with no fault. After each: nothing
// crashed, a failed write or rename was told in a box (and a failed report
// write failed the run), the earlier report content is whole, and a run
// without faults gives the full report again.
TEST_F(StartVerifyTest, EveryFailedCallLeavesTheReportWholeAndIsToldOrHarmless) {
  testing::DocShape other;
  other.frames = 2;
  Frames("other.ide", other);
  testing::DocShape shape;
  shape.frames = 4;
  shape.attrs[1] = "NEXT=\"!other.ide!F2\"";
  shape.attrs[2] = "NEXT=\"LOST\"";
  shape.bodies[3] = "<HOTSPOT>F1</HOTSPOT> <HOTSPOT>GONE</HOTSPOT>";
  const std::string doc = Frames("doc.ide", shape);
  const std::string earlier = "earlier report\r\n";
  const auto fresh = [&] {
    Write("doc.LNK", earlier);
    std::remove(Path("doc.FRM").c_str());
    std::remove(Path("other.FRM").c_str());
    win::FlushNameCache();
  };
  std::string expected;
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    win::user::Click(dialog, IDC_APPEND);
    fresh();
    Verify(dialog);
    expected = ReadFile(Path("doc.LNK"));
    ASSERT_EQ(run.LastResult, RunResult::Completed);
    ASSERT_EQ(Count(expected, "NOT FOUND"), 2u);

    using win::sys::Call;
    const struct {
      Call call;
      int error;
      bool mustBeTold;
    } kinds[] = {{Call::Write, ENOSPC, true}, {Call::Rename, EIO, true},
                 {Call::Read, EIO, false},    {Call::Open, EMFILE, false},
                 {Call::Fstat, EIO, false},   {Call::Close, EIO, false}};
    for (const auto& kind : kinds) {
      bool completed = false;
      for (long n = 1; n <= 400 && !completed; ++n) {
        fresh();
        run.PreviousIdeFile.clear();
        win::sys::FailNth(kind.call, n, kind.error, kind.call == Call::Write);
        const std::size_t boxesBefore = frontEnd_.boxes().size();
        try {
          Verify(dialog);
        } catch (const win::ProgramExit&) {
          // The end through an unrecoverable error is a failure told too.
        }
        const bool fired = win::sys::FaultFired();
        win::sys::Reset();
        const std::string report = ReadFile(Path("doc.LNK"));
        const std::string where = "call kind " + std::to_string(static_cast<int>(kind.call)) +
                                  ", failing call " + std::to_string(n);
        EXPECT_EQ(report.rfind(earlier, 0), 0u) << where;
        if (!fired) {
          EXPECT_EQ(report, expected) << where;
          completed = true;
          break;
        }
        if (kind.mustBeTold) {
          // A failed index build of a referenced document is told in its
          // box and gives that reference NOT FOUND; the run itself goes on.
          bool told = false;
          for (std::size_t b = boxesBefore; b < frontEnd_.boxes().size(); ++b)
            told = told || frontEnd_.boxes()[b].caption != "Status";
          EXPECT_TRUE(told) << where;
          if (kind.call == Call::Write) {
            EXPECT_NE(run.LastResult, RunResult::Completed) << where;
          }
        }
        // The next run rebuilds whatever the failed one left torn.
        fresh();
        run.PreviousIdeFile.clear();
        Verify(dialog);
        EXPECT_EQ(ReadFile(Path("doc.LNK")), expected) << "after " << where;
      }
      EXPECT_TRUE(completed) << static_cast<int>(kind.call);
    }
    win::user::Click(dialog, IDC_EXIT);
  });
}

}  // namespace
}  // namespace app
