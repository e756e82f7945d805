// `xrefscan verify` end to end: the built program run on documents in a
// directory of the test's own, with a WIN.INI of its own.
#include "tests/xrefscan_fixture.h"

namespace {

using namespace e2e;

class XrefscanVerifyTest : public XrefscanFixture {};

TEST_F(XrefscanVerifyTest, TheKitsHelpDocumentIsClean) {
  const std::string help = ReadFile(ZUVA_SOURCE_DIR "/product/help/xrefscan.ide");
  ASSERT_FALSE(help.empty());
  Write("help/xrefscan.ide", help);
  const Result r = Verify({"--all-messages", "help/xrefscan.ide"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(WithoutSummary(r.err), "Status: Link Verification Complete\n");
  const std::string report = ReadFile(Path("help/xrefscan.LNK"));
  EXPECT_EQ(Count(report, "NOT FOUND"), 0u);
  // Every hotspot was checked, and found.
  EXPECT_GE(Count(help, "<HOTSPOT>"), 10u);
  EXPECT_EQ(Count(report, "TAG          :  HOTSPOT\r\nMESSAGE: frame '"), Count(help, "<HOTSPOT>"));
  EXPECT_EQ(Count(report, "FRAME TO VERIFY"), Count(help, "<FRAME "));
}

TEST_F(XrefscanVerifyTest, VerdictLinesPointAtTheMarkupAndNameTheFileAsOnDisk) {
  Write("Docs/Guide.IDE",
        "<FILE HELP=\"NOPE\">\n"
        "<FRAME LABEL=\"One\" NEXT=\"F2\">\n"
        "text <HOTSPOT>GONE</HOTSPOT>\n"
        "  <?PLAY SOUND=\"no.wav\">\n"
        "</FRAME>\n"
        "<FRAME LABEL=\"F2\">\n"
        "</FRAME>\n"
        "</FILE>\n");
  const std::string full = Path("Docs/Guide.IDE");
  const std::string expected =
      full + ":1:1: error: NOT FOUND: FRAME 'NOPE' (FILE HELP, document header)\n" + full +
      ":3:6: error: NOT FOUND: FRAME 'GONE' (HOTSPOT, frame 'ONE')\n" + full +
      ":4:3: error: NOT FOUND: FILE 'no.wav' (PLAY SOUND, frame 'ONE')\n";
  Result r = Verify({"Docs/Guide.IDE"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(WithoutSummary(r.err), "Status: Link Verification Complete\n");
  // The report names the document as the load normalised it.
  const std::string report = ReadFile(Path("Docs/Guide.LNK"));
  std::string lowered = full;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(report.rfind("\r\nFILE TO VERIFY:  '" + lowered + "'\r\n", 0), 0u);

  // Named in other letters, the lines still carry the name on disk.
  r = Verify({"--yes", "docs/GUIDE.ide"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST_F(XrefscanVerifyTest, ARepeatedFileVerifiesTheNextFrameInOneFrameMode) {
  Frames("d.ide", {"NEXT=\"X1\"", "NEXT=\"X2\"", "NEXT=\"X3\""});
  Result r = Verify({"--one-frame", "--all-messages", "d.ide", "d.ide", "d.ide"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(Count(r.out, "NOT FOUND"), 3u);
  EXPECT_NE(r.out.find("'X3'"), std::string::npos);
  EXPECT_EQ(WithoutSummary(r.err), "Status: Link Verification Complete\n");
  std::string report = ReadFile(Path("d.LNK"));
  EXPECT_EQ(Count(report, "FILE TO VERIFY"), 1u);
  const std::size_t f1 = report.find("'F1'  ***"), f2 = report.find("'F2'  ***"),
                    f3 = report.find("'F3'  ***");
  EXPECT_LT(f1, f2);
  EXPECT_LT(f2, f3);
  EXPECT_NE(f3, std::string::npos);

  // --start sets the first of them; one-frame mode appends to the report.
  r = Verify({"--one-frame", "--start", "2", "d.ide", "d.ide"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out.find("'X1'"), std::string::npos);
  EXPECT_EQ(Count(r.out, "NOT FOUND"), 2u);
  report = ReadFile(Path("d.LNK"));
  EXPECT_EQ(Count(report, "FILE TO VERIFY"), 2u);
  EXPECT_EQ(Count(report, "NOT FOUND"), 5u);
}

TEST_F(XrefscanVerifyTest, AnExistingReportIsReplacedOnlyWithYesAndLaterRunsGoOn) {
  Frames("a.ide", {"NEXT=\"LOST\""});
  Frames("b.ide", {"NEXT=\"LOST\""});
  Write("a.LNK", "an older report");
  Result r = Verify({"a.ide", "b.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(Path("a.LNK")), "an older report");
  EXPECT_NE(r.err.find("Warning: File <" + Path("a.LNK") + "> exists.\n  Overwrite it?\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(Path("b.LNK")).find("NOT FOUND"), std::string::npos);
  EXPECT_EQ(Count(r.out, "NOT FOUND"), 1u);

  r = Verify({"--yes", "a.ide"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(ReadFile(Path("a.LNK")).find("FILE TO VERIFY"), std::string::npos);
}

TEST_F(XrefscanVerifyTest, RunsThatCannotBeDoneGiveStatusOneAndTheOthersStillRun) {
  Frames("clean.ide", {"NEXT=\"F1\""});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"missing.ide", "clean.ide"},
       "ERROR: Could not load IDE file. Make sure a file has been selected.\n"},
      {{"--start", "9", "clean.ide"}, "ERROR: Invalid starting frame number\n"},
      {{"-o", "no/such/dir/r.lnk", "clean.ide"}, "ERROR: Cannot open output file\n"},
      {{"missing.lst", "clean.ide"}, "ERROR: Could not open domain list file\n"},
  };
  for (const Case& c : cases) {
    const Result r = Verify(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The clean document ran after the missing one: its run completed, and
  // its report, holding no error, is gone again. (The refused start frame
  // above left a report holding the file header.)
  fs::remove(Path("clean.LNK"));
  const Result r = Verify({"missing.ide", "clean.ide"});
  EXPECT_NE(r.err.find("Status: Link Verification Complete"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("clean.LNK")));
  EXPECT_EQ(Verify({"clean.ide"}).status, 0);
}

TEST_F(XrefscanVerifyTest, DomainListLinesAreExpandedAndEachVerified) {
  WriteWinIni("DOCS=D:\n", "D=" + dir_.path() + "/docs\n");
  Frames("docs/a.ide", {"NEXT=\"LOST\""});
  Frames("docs/b.ide", {"NEXT=\"F1\""});
  Write("docs.LST", "$(DOCS)/a.ide\n$(DOCS)/b.ide\n");
  const Result r = Verify({"--append", "-o", "all.lnk", "docs.LST"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, Path("docs/a.ide") + ":2:1: error: NOT FOUND: FRAME 'LOST' (FRAME NEXT, frame 'F1')\n");
  const std::string report = ReadFile(Path("all.lnk"));
  EXPECT_NE(report.find("FILE TO VERIFY:  'd:/a.ide'"), std::string::npos) << report;
  EXPECT_NE(report.find("FILE TO VERIFY:  'd:/b.ide'"), std::string::npos) << report;
}

TEST_F(XrefscanVerifyTest, AnUnrecoverableMarkupErrorEndsWithStatusOneAfterTheLinesSoFar) {
  // Frame 2 leads into a document whose markup cannot be read.
  Write("unreadable.ide", "<FILE>\n<FRAME LABEL=\"X\">\n<TAG/>\n</FRAME>\n</FILE>\n");
  Write("broken.ide",
        "<FILE>\n<FRAME LABEL=\"F1\" NEXT=\"LOST\">\n</FRAME>\n"
        "<FRAME LABEL=\"F2\" NEXT=\"!unreadable.ide!X\">\n</FRAME>\n</FILE>\n");
  const Result r = Verify({"broken.ide"});
  EXPECT_EQ(r.status, 1);
  // The warning and the end name the other document, where the tag is.
  EXPECT_EQ(r.out, Path("broken.ide") +
                       ":2:1: error: NOT FOUND: FRAME 'LOST' (FRAME NEXT, frame 'F1')\n" +
                       Path("unreadable.ide") + ":3:1: warning: W0006 Attribute  is not followed "
                       "by '='.\\nEvery attribute needs '=' and a value; quote paths: "
                       "FILE=\"C:\\A.IDE\".\n");
  EXPECT_NE(r.err.find("Processing Error: W0006"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Path("unreadable.ide") + ":3:1: error: Unrecoverable Error!\n"),
            std::string::npos)
      << r.err;
}

TEST_F(XrefscanVerifyTest, UsageAndMistakesOnTheCommandLine) {
  Result r = Verify({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: xrefscan verify", 0), 0u);
  EXPECT_EQ(r.err, "");

  r = Verify({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "xrefscan verify: no FILE given\nTry 'xrefscan verify --help'.\n");
  r = Verify({"--frob", "a.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown option '--frob'"), std::string::npos);

  r = Run(ZUVA_BINARY_DIR "/bin/xrefscan", {"bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown command 'bogus'"), std::string::npos);
  r = Run(ZUVA_BINARY_DIR "/bin/xrefscan", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("xrefscan verify"), std::string::npos);
  // Without a terminal there is no dialog to show.
  r = Run(ZUVA_BINARY_DIR "/bin/xrefscan", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("xrefscan verify FILE"), std::string::npos) << r.err;
}

TEST_F(XrefscanVerifyTest, SettingsThatEndTheProgramGiveStatusOne) {
  Write("win.ini", "[windows]\n");
  Frames("a.ide", {""});
  const Result r = Verify({"a.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(WithoutSummary(r.err), "FATAL ERROR: ZUVA section in Win.INI does not exist!\n"
                "xrefscan: the WIN.INI read was " +
                Path("win.ini") + "\n" +
                "xrefscan: it has no [ZUVA] section: zuva-setup --print shows a starter one to add\n");
}

TEST_F(XrefscanVerifyTest, TheAuthoringStandInLogsWhatItWasGiven) {
  const std::string kompo = ZUVA_SOURCE_DIR "/product/programs/kompo.exe";
  const std::string log = "KOMPO_LOG=" + Path("kompo.log");
  EXPECT_EQ(Run(kompo, {"-userid00001", "!c:/docs/a.ide"}, {log}).status, 0);
  EXPECT_EQ(Run(kompo, {"-userid31415", "!c:/docs/a.ide!#12"}, {log}).status, 0);
  EXPECT_EQ(Run(kompo, {"-userid1", "!c:/docs/a.ide"}, {log}).status, 2);
  EXPECT_EQ(ReadFile(Path("kompo.log")),
            "-userid00001 !c:/docs/a.ide\n-userid31415 !c:/docs/a.ide!#12\n"
            "rejected: -userid1 !c:/docs/a.ide\n");
}

TEST_F(XrefscanVerifyTest, TheSampleRunShowsItsReportAndSucceeds) {
  const Result r = Run("/bin/bash", {ZUVA_SOURCE_DIR "/product/run-sample.sh", ZUVA_BINARY_DIR},
                       {"ZUVA_SAMPLE_DIR=" + Path("sample")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("== Report"), std::string::npos);
  EXPECT_NE(r.out.find("FILE TO VERIFY:  's:/glossary.ide'"), std::string::npos);
  EXPECT_NE(r.out.find("tutorial.ide:11:1: error: NOT FOUND: FRAME 'LESSON 3'"), std::string::npos)
      << r.out;
  EXPECT_EQ(Count(r.out, ": NOT FOUND: "), 7u);
  // Nothing was written into the source tree.
  EXPECT_FALSE(fs::exists(ZUVA_SOURCE_DIR "/examples/manual.FRM"));
}

}  // namespace
