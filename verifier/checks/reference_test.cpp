// SplitReference and CheckReference: the four forms, the comparison with
// CurrentIdeFile, and lookups in other IDE files (found, missing file,
// missing frame, a file that cannot be loaded, the document itself named
// in another form), with the walk going on where it stood.
#include "verifier/checks/reference.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/test_support.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/scanner/scanner.h"

namespace checks {
namespace {

using namespace checks::testing;

TEST(SplitReference, SplitsTheFourForms) {
  struct {
    const char* value;
    const char* file;
    const char* frame;
  } cases[] = {
      {"INTRO", "", "INTRO"},
      {"#3", "", "#3"},
      {"!b.ide!END", "b.ide", "END"},
      {"!b.ide", "b.ide", ""},
      {"!b.ide!", "b.ide", ""},
      {"!!INTRO", "", "INTRO"},
      {"", "", ""},
      {"!", "", ""},
      {"a!b", "", "a!b"},
      {"!a!b!c", "a", "b!c"},
  };
  for (const auto& c : cases) {
    const ReferenceParts parts = SplitReference(c.value);
    EXPECT_EQ(parts.file, c.file) << c.value;
    EXPECT_EQ(parts.frame, c.frame) << c.value;
  }
  // Parts are never cut, whatever their length.
  const std::string longFile(300, 'f');
  EXPECT_EQ(SplitReference("!" + longFile + "!X").file, longFile);
}

TEST(ReloadName, AnchorsARelativeNameAtTheDocumentsDirectory) {
  EXPECT_EQ(ReloadName("sub/b.ide", "/srv/docs/sub"), "/srv/docs/sub/b.ide");
  EXPECT_EQ(ReloadName("b.ide", "/srv/docs/"), "/srv/docs/b.ide");
  EXPECT_EQ(ReloadName("/srv/docs/b.ide", "/elsewhere"), "/srv/docs/b.ide");
  EXPECT_EQ(ReloadName("c:/docs/b.ide", "/elsewhere"), "c:/docs/b.ide");
  // A colon after anything but a drive letter is part of a native relative
  // name, which the load read from the document's directory.
  EXPECT_EQ(ReloadName("1:b.ide", "/srv/docs"), "/srv/docs/1:b.ide");
}

// Counts the loads a check makes, and can remove the document being
// verified just before it is reloaded. Every load leaves the scanner's
// tables and opener read over, as building any document's index may.
struct LoadCounter {
  static inline int loads = 0;
  static inline std::string removeBeforeLoad;
  static int Load(char* name) {
    ++loads;
    if (!removeBeforeLoad.empty() && loads == 2) unlink(removeBeforeLoad.c_str());
    const int loaded = frameindex::LoadIdeFile(name);
    scanner::scan.AttributeTable = scanner::Table{"OTHER", 1, {{"LABEL", "x"}}};
    scanner::scan.InstructionTable = scanner::Table{"OTHER", 0, {}};
    scanner::scan.MarkupStartChar = '<';
    return loaded;
  }
};

class References : public CheckRun {
 protected:
  void SetUp() override {
    CheckRun::SetUp();
    LoadCounter::loads = 0;
    LoadCounter::removeBeforeLoad.clear();
    referenceHooks.LoadIdeFile = LoadCounter::Load;
    Write("other.ide",
          "<FILE><FRAME LABEL=\"FAR\">far away</FRAME><FRAME LABEL=\"FAR2\"></FRAME></FILE>");
    Write("notes.txt", "not a document");
    Write("empty.ide", "");
    Write("here.wav", "");
  }
};

// Every form of a reference value in a FRAME tag, in both modes; entries
// show the whole value, and NOT FOUND counts toward both counters.
TEST_F(References, FormsInAFrameTag) {
  Write("main.ide",
        "<FILE>\n"
        "<FRAME LABEL=\"ONE\" NEXT=\"two\" INDEX=\"#2\" PREVIOUS=\"nowhere\"></FRAME>\n"
        "<FRAME LABEL=\"TWO\" NEXT=\"!notes.txt\" INDEX=\"!missing.txt!\" PREVIOUS=\"!!ONE\">"
        "</FRAME>\n"
        "<FRAME LABEL=\"THREE\" NEXT=\"\" INDEX=\"!\" PREVIOUS=\"!MAIN.IDE!three\"></FRAME>\n"
        "</FILE>\n");
  const std::string all = VerifyAll("main.ide", true);
  EXPECT_EQ(all, FrameHeader("ONE") + TagEntry(true, "FRAME", "NEXT", "FRAME", "two") +
                     TagEntry(true, "FRAME", "INDEX", "FRAME", "#2") +
                     TagEntry(false, "FRAME", "PREVIOUS", "FRAME", "nowhere") + FrameHeader("TWO") +
                     TagEntry(true, "FRAME", "NEXT", "FILE", "!notes.txt") +
                     TagEntry(false, "FRAME", "INDEX", "FILE", "!missing.txt!") +
                     TagEntry(true, "FRAME", "PREVIOUS", "FRAME", "!!ONE") + FrameHeader("THREE") +
                     TagEntry(true, "FRAME", "PREVIOUS", "FRAME", "!MAIN.IDE!three"));
  EXPECT_EQ(frameErrors, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(report.FileErrorCount, 2);
  // The document's own name, in other case, is looked up without a load.
  EXPECT_EQ(LoadCounter::loads, 0);

  const std::string errors = VerifyAll("main.ide", false);
  EXPECT_EQ(errors, FrameHeader("ONE") + TagEntry(false, "FRAME", "PREVIOUS", "FRAME", "nowhere") +
                        FrameHeader("TWO") +
                        TagEntry(false, "FRAME", "INDEX", "FILE", "!missing.txt!"));
  EXPECT_EQ(report.FileErrorCount, 2);
}

// A frame in another IDE file: found, missing frame, missing file, and a
// file that cannot be loaded. The walk goes on where it stood: the later
// attributes and instructions of the frame are still checked, and the
// entries print from the tables as they were.
TEST_F(References, LookupsInAnotherDocument) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\" NEXT=\"!other.ide!far\" INDEX=\"!other.ide!NEAR\" "
        "PREVIOUS=\"!gone.ide!FAR\">\n"
        "<?DISPLAY TEXT=\"!empty.ide!ZZZ\" TEXTBLK=\"!other.ide!#2\">\n"
        "<?PLAY SOUND=\"here.wav\"></FRAME></FILE>");
  const std::string got = VerifyAll("main.ide", true);
  EXPECT_EQ(got, FrameHeader("ONE") + TagEntry(true, "FRAME", "NEXT", "FRAME", "!other.ide!far") +
                     TagEntry(false, "FRAME", "INDEX", "FRAME", "!other.ide!NEAR") +
                     TagEntry(false, "FRAME", "PREVIOUS", "FILE", "!gone.ide!FAR") +
                     InstructionEntry(false, "DISPLAY", "TEXT", "FRAME", "!empty.ide!ZZZ") +
                     InstructionEntry(true, "DISPLAY", "TEXTBLK", "FRAME", "!other.ide!#2") +
                     InstructionEntry(true, "PLAY", "SOUND", "FILE", "here.wav"));
  EXPECT_EQ(frameErrors, (std::vector<int>{3}));
  EXPECT_EQ(report.FileErrorCount, 3);
  // Two loads for each of the four lookups that got past FileExists.
  EXPECT_EQ(LoadCounter::loads, 8);
  ASSERT_EQ(frontEnd.boxes().size(), 1u);
  EXPECT_EQ(frontEnd.boxes()[0].text, "Could not load IDE file");
  EXPECT_EQ(frontEnd.boxes()[0].caption, "ERROR");
  EXPECT_FALSE(ReloadFailed());
}

// The document itself named in another form (here without the directory
// that CurrentIdeFile has) is loaded as another document and reloaded.
TEST_F(References, DocumentItselfInAnotherForm) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\" NEXT=\"!main.ide!ONE\" INDEX=\"!main.ide!TWO\">"
        "</FRAME></FILE>");
  const std::string got = VerifyAll(Path("main.ide"), true);
  EXPECT_EQ(got, FrameHeader("ONE") + TagEntry(true, "FRAME", "NEXT", "FRAME", "!main.ide!ONE") +
                     TagEntry(false, "FRAME", "INDEX", "FRAME", "!main.ide!TWO"));
  EXPECT_EQ(LoadCounter::loads, 4);
}

// A SET made '[' the opener; a lookup that builds another document's index
// (which reads that document's tags) leaves the opener and the tables of
// the walk as they were.
TEST_F(References, LookupKeepsTheOpenerAndTheTables) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\"><?SET MARKUPST=\"[\">"
        "[GRAPHIC BOARDNO=\"here.wav\">[?DISPLAY TEXT=\"!other.ide!FAR2\" PICTURE=\"no.bmp\">"
        "<PLAY SOUND=\"ignored\">[?PLAY SOUND=\"no.wav\">[/FRAME></FILE>");
  ASSERT_NE(access(Path("other.frm").c_str(), F_OK), 0) << "the index must be built here";
  const std::string got = VerifyAll("main.ide", false);
  EXPECT_EQ(got, FrameHeader("ONE") +
                     InstructionEntry(false, "DISPLAY", "PICTURE", "FILE", "no.bmp") +
                     InstructionEntry(false, "PLAY", "SOUND", "FILE", "no.wav"));
}

// A relative CurrentIdeFile with a directory part is reloaded from where
// the run loaded it, not from the other document's directory.
TEST_F(References, RelativeDocumentIsReloadedFromItsOwnDirectory) {
  Write("sub/b.ide",
        "<FILE><FRAME LABEL=\"B1\" NEXT=\"!far/c.ide!C1\"><?PLAY SOUND=\"b.wav\">"
        "</FRAME></FILE>");
  Write("sub/b.wav", "");
  Write("sub/far/c.ide", "<FILE><FRAME LABEL=\"C1\"></FRAME></FILE>");
  const std::string got = VerifyAll("sub/b.ide", true);
  EXPECT_FALSE(ReloadFailed());
  EXPECT_EQ(got, FrameHeader("B1") + TagEntry(true, "FRAME", "NEXT", "FRAME", "!far/c.ide!C1") +
                     InstructionEntry(true, "PLAY", "SOUND", "FILE", "b.wav"));
}

// When the document being verified cannot be reloaded, the entry of the
// lookup is still written, the walk stops at once and says so.
TEST_F(References, FailedReloadEndsTheWalk) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\" NEXT=\"!other.ide!NOPE\" PREVIOUS=\"missing\">"
        "<?PLAY SOUND=\"no.wav\"></FRAME><FRAME LABEL=\"TWO\" NEXT=\"x\"></FRAME></FILE>");
  LoadCounter::removeBeforeLoad = Path("main.ide");
  const std::string got = VerifyAll("main.ide", false);
  EXPECT_TRUE(ReloadFailed());
  EXPECT_EQ(got, FrameHeader("ONE") + TagEntry(false, "FRAME", "NEXT", "FRAME", "!other.ide!NOPE"));
  EXPECT_EQ(frameErrors, (std::vector<int>{1}));
  EXPECT_EQ(scanner::scan.ScanPosition != nullptr ? *scanner::scan.ScanPosition : 'x', '\0');
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_EQ(verdicts[0].value, "!other.ide!NOPE");
}

// The sink hears each NOT FOUND with the offset of the tag or instruction
// in the document being verified, also after a lookup elsewhere.
TEST_F(References, VerdictsCarryWhereTheyWereMade) {
  const std::string text =
      "<FILE>\n<FRAME LABEL=\"ONE\" NEXT=\"!other.ide!NOPE\">\n<?DISPLAY "
      "TEXT=\"LOST\"></FRAME></FILE>";
  Write("main.ide", text);
  VerifyAll("main.ide", false);
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0].document, "main.ide");
  EXPECT_EQ(verdicts[0].offset, text.find("<FRAME"));
  EXPECT_EQ(verdicts[0].kind, "FRAME");
  EXPECT_EQ(verdicts[0].tag, "FRAME");
  EXPECT_EQ(verdicts[0].attribute, "NEXT");
  EXPECT_EQ(verdicts[0].frameLabel, "ONE");
  EXPECT_EQ(verdicts[1].offset, text.find("<?DISPLAY"));
  EXPECT_EQ(verdicts[1].tag, "DISPLAY");
  EXPECT_EQ(verdicts[1].attribute, "TEXT");
  EXPECT_EQ(verdicts[1].value, "LOST");
}


// Lookups through the plain loads, which a kept index may spare.
class PlainReferences : public CheckRun {
 protected:
  // Files written a moment ago may still change unseen within their time
  // stamp's step; loads keep nothing of them until that has passed.
  static void LetSettle() { usleep(250000); }
  std::size_t Boxes(const std::string& caption) const {
    std::size_t n = 0;
    for (const auto& box : frontEnd.boxes()) n += box.caption == caption ? 1 : 0;
    return n;
  }
};

// More documents than the loaded texts kept are referred to twice: the
// second round reads no document again, and answers as the loads did.
TEST_F(PlainReferences, ALookupInADocumentLoadedBeforeReadsNothingAgain) {
  constexpr int Others = frameindex::CachedDocumentLimit + 2;
  std::string main = "<FILE>";
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < Others; ++k) {
      const std::string other = "o" + std::to_string(k) + ".ide";
      main += "<FRAME LABEL=\"R" + std::to_string(round) + "-" + std::to_string(k) +
              "\" NEXT=\"!" + other + "!f" + std::to_string(k) + "\" PREVIOUS=\"!" + other +
              "!NOPE\" INDEX=\"!" + other + "!#2\"></FRAME>";
      if (round == 0)
        Write(other, "<FILE><FRAME LABEL=\"F" + std::to_string(k) + "\"></FRAME></FILE>");
    }
  Write("main.ide", main + "</FILE>");
  LetSettle();
  const std::string first = Verify("main.ide", 1, Others, false);
  // Reads only: opens count listings too, which a busy directory above
  // this one (its name has capitals, the loads' names have none) may need.
  const long reads = win::sys::CallCount(win::sys::Call::Read);
  const std::string second = Verify("main.ide", Others + 1, 2 * Others, false);
  EXPECT_EQ(win::sys::CallCount(win::sys::Call::Read), reads) << "a document was read again";
  std::string expected[2];
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < Others; ++k) {
      const std::string other = "!o" + std::to_string(k) + ".ide!";
      expected[round] += FrameHeader("R" + std::to_string(round) + "-" + std::to_string(k)) +
                         TagEntry(false, "FRAME", "PREVIOUS", "FRAME", other + "NOPE") +
                         TagEntry(false, "FRAME", "INDEX", "FRAME", other + "#2");
    }
  EXPECT_EQ(first, expected[0]);
  EXPECT_EQ(second, expected[1]);
  EXPECT_TRUE(frontEnd.boxes().empty());
  EXPECT_FALSE(ReloadFailed());
}

// A document changed since its lookup (even to the same size and time) is
// loaded again: the new labels answer, and the boxes of its index build
// are shown, once.
TEST_F(PlainReferences, ADocumentChangedSinceItsLookupIsLoadedAgain) {
  Write("main.ide", "<FILE><FRAME LABEL=\"ONE\" NEXT=\"!other.ide!FAR\"></FRAME></FILE>");
  Write("other.ide", "<FILE><FRAME LABEL=\"FAR\"></FRAME></FILE>");
  LetSettle();
  EXPECT_EQ(VerifyAll("main.ide", false), "");
  EXPECT_EQ(VerifyAll("main.ide", false), "");

  // Same size, same modification time: only the change time tells.
  struct stat before;
  ASSERT_EQ(stat(Path("other.ide").c_str(), &before), 0);
  Write("other.ide", "<FILE><FRAME LABEL=\"FOO\"></FRAME></FILE>");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("other.ide").c_str(), times, 0), 0);
  const std::string lost =
      FrameHeader("ONE") + TagEntry(false, "FRAME", "NEXT", "FRAME", "!other.ide!FAR");
  EXPECT_EQ(VerifyAll("main.ide", false), lost);

  Write("other.ide",
        "<FILE><FRAME LABEL=\"DUP\"></FRAME><FRAME LABEL=\"DUP\"></FRAME></FILE>");
  LetSettle();
  EXPECT_EQ(VerifyAll("main.ide", false), lost);
  EXPECT_EQ(Boxes("Duplicate Frame Label"), 1u);
  EXPECT_EQ(VerifyAll("main.ide", false), lost);
  EXPECT_EQ(VerifyAll("main.ide", false), lost);
  EXPECT_EQ(Boxes("Duplicate Frame Label"), 1u) << "a current index file was built again";
  EXPECT_EQ(frontEnd.boxes().size(), 1u);
}

// With '[' the opener, a lookup that builds another document's index and
// one that its kept index answers leave the walk's opener and tables as
// they were, without a copy of them taken around the plain load.
TEST_F(PlainReferences, LookupsKeepTheOpenerAndTheTables) {
  Write("other.ide", "<FILE><FRAME LABEL=\"FAR\"></FRAME><FRAME LABEL=\"FAR2\"></FRAME></FILE>");
  Write("here.wav", "");
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\"><?SET MARKUPST=\"[\">"
        "[GRAPHIC BOARDNO=\"here.wav\">[?DISPLAY TEXT=\"!other.ide!FAR2\" PICTURE=\"no.bmp\">"
        "<PLAY SOUND=\"ignored\">[?DISPLAY TEXT=\"!other.ide!FAR\" PICTURE=\"no2.bmp\">"
        "[?PLAY SOUND=\"no.wav\">[/FRAME></FILE>");
  LetSettle();
  ASSERT_NE(access(Path("other.frm").c_str(), F_OK), 0) << "the index must be built here";
  const std::string expected = FrameHeader("ONE") +
                               InstructionEntry(false, "DISPLAY", "PICTURE", "FILE", "no.bmp") +
                               InstructionEntry(false, "DISPLAY", "PICTURE", "FILE", "no2.bmp") +
                               InstructionEntry(false, "PLAY", "SOUND", "FILE", "no.wav");
  EXPECT_EQ(VerifyAll("main.ide", false), expected);
  EXPECT_EQ(VerifyAll("main.ide", false), expected);
}

}  // namespace
}  // namespace checks
