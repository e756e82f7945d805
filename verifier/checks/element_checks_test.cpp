// The frame walk: hotspots, GRAPHIC, DISPLAY, PLAY, EXECUTE and SET, the
// counters of each, and frames that run into the next one.
#include "verifier/checks/element_checks.h"

#include <gtest/gtest.h>

#include "verifier/checks/checks.h"
#include "verifier/checks/test_support.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/scanner/scanner.h"

namespace checks {
namespace {

using namespace checks::testing;

using ElementChecks = CheckRun;

// Hotspot texts are looked up as they stand, up to the next opener; a
// hotspot holding an ACTION gives no entry. In errors-only mode a hotspot
// as the frame's first error brings the header without the empty line.
TEST_F(ElementChecks, Hotspots) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\">Some text <HOTSPOT>nowhere</HOTSPOT>\n"
        "<HOTSPOT>#3</HOTSPOT><HOTSPOT>two<B>bold</B></HOTSPOT>"
        "<HOTSPOT><ACTION TYPE=\"x\">gone</HOTSPOT><HOTSPOT></HOTSPOT>"
        "<HOTSPOT>two\r\n</HOTSPOT></FRAME>\n"
        "<FRAME LABEL=\"TWO\"></FRAME><FRAME LABEL=\"x3\"></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false), HotspotHeader("ONE") + HotspotEntry(false, "nowhere") +
                                              HotspotEntry(false, "") +
                                              HotspotEntry(false, "two\r\n"));
  EXPECT_EQ(frameErrors, (std::vector<int>{3, 0, 0}));
  EXPECT_EQ(report.FileErrorCount, 3);

  EXPECT_EQ(VerifyAll("main.ide", true),
            FrameHeader("ONE") + HotspotEntry(false, "nowhere") + HotspotEntry(true, "#3") +
                HotspotEntry(true, "two") + HotspotEntry(false, "") +
                HotspotEntry(false, "two\r\n") + FrameHeader("TWO") + FrameHeader("X3"));
}

// The hotspot state lives across frames: a HOTSPOT left open in one frame
// is checked when its end tag comes in the next. Nothing is checked before
// the run's first HOTSPOT start tag.
TEST_F(ElementChecks, HotspotOpenAcrossFrames) {
  const std::string text =
      "<FILE><FRAME LABEL=\"ONE\"><HOTSPOT>GONE</FRAME>\n"
      "<FRAME LABEL=\"TWO\">more</HOTSPOT></FRAME></FILE>";
  Write("main.ide", text);
  EXPECT_EQ(VerifyAll("main.ide", false), HotspotHeader("TWO") + HotspotEntry(false, "GONE"));
  EXPECT_EQ(frameErrors, (std::vector<int>{0, 1}));
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_EQ(verdicts[0].offset, text.find("<HOTSPOT>"));
  EXPECT_EQ(verdicts[0].tag, "HOTSPOT");
  EXPECT_EQ(verdicts[0].value, "GONE");
  EXPECT_EQ(verdicts[0].frameLabel, "TWO");

  EXPECT_EQ(Verify("main.ide", 2, 2, false), "");
}

// A hotspot text is looked up by its first 127 characters.
TEST_F(ElementChecks, LongHotspotTextIsCutTo127) {
  Write("main.ide", "<FILE><FRAME LABEL=\"ONE\"><HOTSPOT>" + std::string(200, 'h') +
                        "</HOTSPOT></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            HotspotHeader("ONE") + HotspotEntry(false, std::string(127, 'h')));
}

// Each instruction and GRAPHIC attribute the walk checks, with its kind;
// rows whose tag or instruction does not match do nothing. All of these
// count toward both counters.
TEST_F(ElementChecks, GraphicDisplayPlayExecute) {
  Write("pic.bmp", "not a picture link file");
  Write("song.wav", "");
  Write("prog.BAT", "");
  Write("bin/view.exe", "");
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\">\n"
        "<GRAPHIC BOARDNO=\"pic.bmp\" OTHER=\"x\"><GRAPHIC BOARDNO=\"nopic.bmp\">\n"
        "<?DISPLAY PICTURE=\"PIC.BMP\" TEXT=\"one\" TEXTBLK=\"!!NOPE\" SOUND=\"x.wav\">\n"
        "<?PLAY SOUND=\"song.wav\" PROGRAM=\"nothing\"><?PLAY SOUND=\"nosong.wav\">\n"
        "<?EXECUTE PROGRAM=\"prog -x file\"><?EXECUTE PROGRAM=\"BIN/VIEW.EXE a\">\n"
        "<?EXECUTE PROGRAM=\"bin\\view\"><?EXECUTE PROGRAM=\"missing arg\">\n"
        "<?EXECUTE PROGRAM=\"prog.exe\"><EXECUTE PROGRAM=\"tagged\">\n"
        "</FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", true),
            FrameHeader("ONE") + TagEntry(true, "GRAPHIC", "BOARDNO", "FILE", "pic.bmp") +
                TagEntry(false, "GRAPHIC", "BOARDNO", "FILE", "nopic.bmp") +
                InstructionEntry(true, "DISPLAY", "PICTURE", "FILE", "PIC.BMP") +
                InstructionEntry(true, "DISPLAY", "TEXT", "FRAME", "one") +
                InstructionEntry(false, "DISPLAY", "TEXTBLK", "FRAME", "!!NOPE") +
                InstructionEntry(true, "PLAY", "SOUND", "FILE", "song.wav") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "nosong.wav") +
                InstructionEntry(true, "EXECUTE", "PROGRAM", "PROGRAM", "prog -x file") +
                InstructionEntry(true, "EXECUTE", "PROGRAM", "PROGRAM", "BIN/VIEW.EXE a") +
                InstructionEntry(true, "EXECUTE", "PROGRAM", "PROGRAM", "bin\\view") +
                InstructionEntry(false, "EXECUTE", "PROGRAM", "PROGRAM", "missing arg") +
                InstructionEntry(false, "EXECUTE", "PROGRAM", "PROGRAM", "prog.exe"));
  EXPECT_EQ(frameErrors, (std::vector<int>{5}));
  EXPECT_EQ(report.FileErrorCount, 5);
}

// The same missing file in a FRAME tag and in a PLAY instruction: the
// tag entry's NOT FOUND line has two blanks after the colon, the other one.
TEST_F(ElementChecks, SameMissingFileInATagAndAnInstruction) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\" STYLE=\"gone.wav\"><?PLAY SOUND=\"gone.wav\">"
        "</FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            "\r\n*******  FRAME TO VERIFY:  'ONE'  *******\r\n"
            "\r\nTAG           :  'FRAME'\r\nATTRIBUTE:  'STYLE'\r\n"
            "MESSAGE :  FILE 'gone.wav' NOT FOUND\r\n"
            "\r\nTAG           :  'PLAY'\r\nATTRIBUTE:  'SOUND'\r\n"
            "MESSAGE : FILE 'gone.wav' NOT FOUND\r\n");
}

// An attribute is checked only under its own name, in any case: a name
// that starts with it, or that it starts, is no reference, whatever its
// length; elements, and the end tags that end a walk, are told apart by
// their whole names too.
TEST_F(ElementChecks, OnlyTheWholeNameOfAnAttributeIsChecked) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\" PREVIOUSLY=\"a\" PREVIOUS1=\"b\" NEX=\"c\" NEXTS=\"d\" "
        "previous=\"GONE1\" IMAGES=\"e.bmp\" ImAgE=\"gone.bmp\">"
        "<FRAMES STYLE=\"f.sty\"><GRAPHICS BOARDNO=\"g.bmp\"><GRAPH BOARDNO=\"h.bmp\">"
        "<?PLAYS SOUND=\"i.wav\"><?Play Sound=\"gone.wav\" SOUNDS=\"j.wav\" SOUN=\"k.wav\">"
        "<?SET MARKUPSTART=\"[\"><?DISPLAY TEXTBLKS=\"!x.ide!\" TEXTBL=\"!y.ide!\">"
        "</FRAMES></FIL></FILES><ACTIONS><HOTSPOTS>"
        "<BUTTON LINKS=\"#9\" BITFILES=\"l.bmp\" bitfile=\"gone.bit\">"
        "</FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") + TagEntry(false, "FRAME", "PREVIOUS", "FRAME", "GONE1") +
                TagEntry(false, "FRAME", "IMAGE", "FILE", "gone.bmp") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "gone.wav") +
                TagEntry(false, "BUTTON", "BITFILE", "FILE", "gone.bit"));
}

// SET MARKUPST changes the opener for the rest of the frame; an empty
// value makes it NUL and the walk of that frame ends at once. The next
// frame is read with '<' again (the run sets it back).
TEST_F(ElementChecks, SetMarkupStart) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\"><?SET MARKUPST=\"[\"><?PLAY SOUND=\"lt.wav\">"
        "[?PLAY SOUND=\"bracket.wav\">[HOTSPOT>x<3[/HOTSPOT>[/FRAME>\n"
        "<FRAME LABEL=\"TWO\"><?PLAY SOUND=\"two.wav\"><?SET MARKUPST><?PLAY SOUND=\"after.wav\">"
        "</FRAME>\n"
        "<FRAME LABEL=\"THREE\"><?PLAY SOUND=\"three.wav\"></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") + InstructionEntry(false, "PLAY", "SOUND", "FILE", "bracket.wav") +
                HotspotEntry(false, "x<3") + FrameHeader("TWO") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "two.wav") + FrameHeader("THREE") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "three.wav"));
  EXPECT_EQ(frameErrors, (std::vector<int>{2, 1, 1}));
}

// A frame without its end tag is followed into the next frame, whose
// FRAME tag and contents are checked in both walks.
TEST_F(ElementChecks, FrameWithoutEndTagRunsIntoTheNext) {
  Write("main.ide",
        "<FILE><FRAME LABEL=\"ONE\"><?PLAY SOUND=\"one.wav\">\n"
        "<FRAME LABEL=\"TWO\" IMAGE=\"two.pcx\"><?PLAY SOUND=\"two.wav\"></FRAME>\n"
        "<FRAME LABEL=\"THREE\"><?PLAY SOUND=\"three.wav\"></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") + InstructionEntry(false, "PLAY", "SOUND", "FILE", "one.wav") +
                TagEntry(false, "FRAME", "IMAGE", "FILE", "two.pcx") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "two.wav") + FrameHeader("TWO") +
                TagEntry(false, "FRAME", "IMAGE", "FILE", "two.pcx") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "two.wav") + FrameHeader("THREE") +
                InstructionEntry(false, "PLAY", "SOUND", "FILE", "three.wav"));
  EXPECT_EQ(frameErrors, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(report.FileErrorCount, 6);
}

// The last frame without an end tag: the walk ends with the text.
TEST_F(ElementChecks, WalkEndsAtTheEndOfTheText) {
  Write("main.ide", "<FRAME LABEL=\"ONE\"><?PLAY SOUND=\"one.wav\"> trailing <");
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") + InstructionEntry(false, "PLAY", "SOUND", "FILE", "one.wav"));
}

}  // namespace
}  // namespace checks
