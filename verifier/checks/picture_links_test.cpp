// Picture link files: every record type and note text, nested and cyclic
// files, the once-per-run rule, the 64-key table, unreadable and malformed
// files, and fields without their NUL.
#include "verifier/checks/picture_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/test_support.h"

namespace checks {
namespace {

using namespace checks::testing;

class PictureLinks : public CheckRun {
 protected:
  // A note of the GRAPHIC BOARDNO under which these tests check.
  static std::string Note(bool found, const std::string& message, const std::string& note) {
    return NoteEntry(found, "GRAPHIC", "BOARDNO", message, note);
  }
  void Document(const std::string& frames) { Write("main.ide", "<FILE>" + frames + "</FILE>"); }
};

TEST_F(PictureLinks, EveryRecordTypeAndItsNotes) {
  for (const char* name : {"image.bmp", "file.txt", "prog.EXE", "img.pcx", "next.bmp"})
    Write(name, "");
  Write("other.ide", "<FILE><FRAME LABEL=\"FAR\"></FRAME></FILE>");
  Write("board.pl", PicFile{"image.bmp",
                            {{3043, "file.txt"},
                             {3043, "nofile.txt"},
                             {3044, "prog -a b"},
                             {3044, "noprog x"},
                             {3045, "img.pcx"},
                             {3045, "noimg.pcx"},
                             {3046, "one"},
                             {3048, "NOFRAME"},
                             {3047, "ignored.txt"},
                             {3046, "!nodoc.ide!X"},
                             {3048, "!other.ide!FAR"},
                             {3046, ""},
                             {9999, "ignored.too"}},
                            {},
                            "next.bmp",
                            "noprev.bmp"}
                        .Bytes());
  const std::string text = "<FRAME LABEL=\"ONE\"><GRAPHIC BOARDNO=\"board.pl\"></FRAME>";
  Document(text);
  const std::string by = "'board.pl'";
  EXPECT_EQ(
      VerifyAll("main.ide", true),
      FrameHeader("ONE") + TagEntry(true, "GRAPHIC", "BOARDNO", "FILE", "board.pl") +
          Note(true, "GRAPHIC FILE: 'image.bmp'", "This image is associated with " + by) +
          Note(true, "FILE: 'file.txt'", "This file is referenced by " + by) +
          Note(false, "FILE: 'nofile.txt'", "This file is referenced by " + by) +
          Note(true, "PROGRAM: 'prog -a b'", "This program is referenced by " + by) +
          Note(false, "PROGRAM: 'noprog x'", "This program is referenced by " + by) +
          Note(true, "FILE: 'img.pcx'", "This image file is referenced by " + by) +
          Note(false, "FILE: 'noimg.pcx'", "This image is associated with " + by) +
          Note(true, "FRAME: 'one'", "This frame is referenced by " + by) +
          Note(false, "FRAME: 'NOFRAME'", "This frame is referenced by " + by) +
          Note(false, "FILE: '!nodoc.ide!X'", "This file is referenced by " + by) +
          Note(true, "FRAME: '!other.ide!FAR'", "This frame is referenced by " + by) +
          Note(true, "NEXT FILE: 'next.bmp'", "This is the next image associated with " + by) +
          Note(false, "PREVIOUS FILE: 'noprev.bmp'",
               "This is the previous image associated with " + by));
  // LinkToFile and LinkToFrame count toward the file only.
  EXPECT_EQ(report.FileErrorCount, 6);
  EXPECT_EQ(frameErrors, (std::vector<int>{3}));
  ASSERT_EQ(verdicts.size(), 6u);
  for (const HeardVerdict& v : verdicts) {
    EXPECT_EQ(v.offset, std::string("<FILE>").size() + text.find("<GRAPHIC"));
    EXPECT_EQ(v.tag, "GRAPHIC");
    EXPECT_EQ(v.attribute, "BOARDNO");
  }
  EXPECT_EQ(verdicts[1].kind, "PROGRAM");
  EXPECT_EQ(verdicts[1].value, "noprog x");
  EXPECT_EQ(verdicts[3].kind, "FRAME");
}

// A file that starts with the magic but is shorter than its header, and a
// file with no records: only what is there is checked, under DISPLAY.
TEST_F(PictureLinks, ShortFileAndEmptyRecordList) {
  Write("short.pl", "PIC1.1" + std::string(94, '\0'));
  Write("none.pl", PicFile{"gone.bmp", {}, 0, "", "gone_prev.bmp"}.Bytes());
  Document(
      "<FRAME LABEL=\"ONE\"><?DISPLAY PICTURE=\"short.pl\"><?DISPLAY PICTURE=\"none.pl\">"
      "</FRAME>");
  EXPECT_EQ(VerifyAll("main.ide", true),
            FrameHeader("ONE") + InstructionEntry(true, "DISPLAY", "PICTURE", "FILE", "short.pl") +
                InstructionEntry(true, "DISPLAY", "PICTURE", "FILE", "none.pl") +
                NoteEntry(false, "DISPLAY", "PICTURE", "GRAPHIC FILE: 'gone.bmp'",
                          "This image is associated with 'none.pl'") +
                NoteEntry(false, "DISPLAY", "PICTURE", "PREVIOUS FILE: 'gone_prev.bmp'",
                          "This is the previous image associated with 'none.pl'"));
}

// Nested files are checked where they are met, and their notes name the
// nested file; a file that leads back to one already met is not read again.
TEST_F(PictureLinks, NestedAndCyclicFiles) {
  Write("a.bmp", "");
  Write("a.pl", PicFile{"a.bmp", {{3045, "c.pl"}}, {}, "b.pl", ""}.Bytes());
  Write("b.pl", PicFile{"gone_b.bmp", {}, {}, "B.PL", "a.pl"}.Bytes());
  Write("c.pl", PicFile{"gone_c.bmp", {}, {}, "", "", false}.Bytes());
  Document("<FRAME LABEL=\"ONE\"><GRAPHIC BOARDNO=\"a.pl\"></FRAME>");
  EXPECT_EQ(
      VerifyAll("main.ide", true),
      FrameHeader("ONE") + TagEntry(true, "GRAPHIC", "BOARDNO", "FILE", "a.pl") +
          Note(true, "GRAPHIC FILE: 'a.bmp'", "This image is associated with 'a.pl'") +
          Note(true, "FILE: 'c.pl'", "This image file is referenced by 'a.pl'") +
          Note(false, "GRAPHIC FILE: 'gone_c.bmp'", "This image is associated with 'c.pl'") +
          Note(true, "NEXT FILE: 'b.pl'", "This is the next image associated with 'a.pl'") +
          Note(false, "GRAPHIC FILE: 'gone_b.bmp'", "This image is associated with 'b.pl'") +
          Note(true, "NEXT FILE: 'B.PL'", "This is the next image associated with 'b.pl'") +
          Note(true, "PREVIOUS FILE: 'a.pl'", "This is the previous image associated with 'b.pl'"));
  EXPECT_EQ(report.FileErrorCount, 2);
}

// A picture link file named in two frames is checked under the first only;
// the next run checks it again.
TEST_F(PictureLinks, OncePerRun) {
  Write("pic.pl", PicFile{"gone.bmp"}.Bytes());
  Document(
      "<FRAME LABEL=\"ONE\"><GRAPHIC BOARDNO=\"pic.pl\"></FRAME>"
      "<FRAME LABEL=\"TWO\"></FRAME>"
      "<FRAME LABEL=\"THREE\"><?DISPLAY PICTURE=\"PIC.PL\"></FRAME>");
  const std::string expected = FrameHeader("ONE") + Note(false, "GRAPHIC FILE: 'gone.bmp'",
                                                         "This image is associated with 'pic.pl'");
  EXPECT_EQ(VerifyAll("main.ide", false), expected);
  EXPECT_EQ(frameErrors, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(VerifyAll("main.ide", false), expected);
}

// At most 64 picture link files are checked in a run; keys are kept whole,
// so names that agree in their first 67 characters still tell apart.
TEST_F(PictureLinks, SixtyFourFilesAndLongKeys) {
  std::string frame = "<FRAME LABEL=\"ONE\">";
  for (int i = 0; i < 65; ++i) {
    const std::string name = std::string(70, 'k') + std::to_string(100 + i) + ".pl";
    Write(name, PicFile{"gone" + std::to_string(i) + ".bmp"}.Bytes());
    frame += "<GRAPHIC BOARDNO=\"" + name + "\">";
  }
  Document(frame + "</FRAME>");
  VerifyAll("main.ide", false);
  EXPECT_EQ(report.FileErrorCount, 64);
  ASSERT_EQ(verdicts.size(), 64u);
  EXPECT_EQ(verdicts.back().value, "gone63.bmp");
}

// Without working storage the file is not checked, once; a file whose
// records end early stops at the first short record with "read failed".
TEST_F(PictureLinks, NoMemoryAndShortRecords) {
  Write("a.pl", PicFile{"gone_a.bmp"}.Bytes());
  std::string cut =
      PicFile{"gone_b.bmp", {{3043, "gone1.txt"}, {3043, "gone2.txt"}}, 3, "gone_next.bmp"}.Bytes();
  cut.resize(256 + 611 + 611 + 100);
  Write("b.pl", cut);
  Document(
      "<FRAME LABEL=\"ONE\"><GRAPHIC BOARDNO=\"a.pl\"><GRAPHIC BOARDNO=\"a.pl\">"
      "<GRAPHIC BOARDNO=\"b.pl\"></FRAME>");
  pictureLinks.allocate = [] { return static_cast<PictureLinkWork*>(nullptr); };
  EXPECT_EQ(VerifyAll("main.ide", false), "");
  ASSERT_EQ(frontEnd.boxes().size(), 2u);
  EXPECT_EQ(frontEnd.boxes()[0].text, "GlobalAlloc failed");
  EXPECT_EQ(frontEnd.boxes()[0].caption, "CheckPICLinks()");
  EXPECT_EQ(frontEnd.boxes()[0].type & win::MB_TYPEMASK, win::MB_OK);

  pictureLinks.allocate = nullptr;
  frontEnd.ClearRecords();
  const std::string by = "'b.pl'";
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") +
                Note(false, "GRAPHIC FILE: 'gone_a.bmp'", "This image is associated with 'a.pl'") +
                Note(false, "GRAPHIC FILE: 'gone_b.bmp'", "This image is associated with " + by) +
                Note(false, "FILE: 'gone1.txt'", "This file is referenced by " + by) +
                Note(false, "FILE: 'gone2.txt'", "This file is referenced by " + by));
  ASSERT_EQ(frontEnd.boxes().size(), 1u);
  EXPECT_EQ(frontEnd.boxes()[0].text, "read failed");
  EXPECT_EQ(frontEnd.boxes()[0].caption, "");
}

// Outside input: a negative count means no records (NEXT at 256), and a
// name or text without a NUL ends at its field's end.
TEST_F(PictureLinks, NegativeCountAndFieldsWithoutNul) {
  Write("neg.pl", PicFile{"", {}, -5, "gone_next.bmp"}.Bytes());
  Write("full.pl", PicFile{std::string(200, 'g'),
                           {{3043, std::string(600, 't')}},
                           {},
                           std::string(68, 'n'),
                           std::string(90, 'p')}
                       .Bytes());
  Document(
      "<FRAME LABEL=\"ONE\"><GRAPHIC BOARDNO=\"neg.pl\"><GRAPHIC BOARDNO=\"full.pl\">"
      "</FRAME>");
  EXPECT_EQ(VerifyAll("main.ide", false),
            FrameHeader("ONE") +
                Note(false, "GRAPHIC FILE: ''", "This image is associated with 'neg.pl'") +
                Note(false, "NEXT FILE: 'gone_next.bmp'",
                     "This is the next image associated with 'neg.pl'") +
                Note(false, "GRAPHIC FILE: '" + std::string(129, 'g') + "'",
                     "This image is associated with 'full.pl'") +
                Note(false, "FILE: '" + std::string(500, 't') + "'",
                     "This file is referenced by 'full.pl'") +
                Note(false, "NEXT FILE: '" + std::string(68, 'n') + "'",
                     "This is the next image associated with 'full.pl'") +
                Note(false, "PREVIOUS FILE: '" + std::string(68, 'p') + "'",
                     "This is the previous image associated with 'full.pl'"));
}

TEST_F(PictureLinks, IsPictureLinkFile) {
  Write("yes.pl", "PIC1.1");
  Write("lower.pl", "pic1.1xxxx");
  Write("short.pl", "PIC1.");
  Write("nul.pl", std::string("PIC1\0.1", 7));
  EXPECT_TRUE(IsPictureLinkFile("yes.pl"));
  EXPECT_TRUE(IsPictureLinkFile("YES.PL"));
  EXPECT_FALSE(IsPictureLinkFile("lower.pl"));
  EXPECT_FALSE(IsPictureLinkFile("short.pl"));
  EXPECT_FALSE(IsPictureLinkFile("nul.pl"));
  EXPECT_FALSE(IsPictureLinkFile("missing.pl"));
}

// What was read is kept by the file's identity, and any rewrite shows,
// even one of the same size whose modification time is put back: only
// the change time tells then.
TEST_F(PictureLinks, IsPictureLinkFileSeesEveryRewrite) {
  Write("board.pl", "PIC1.1 board");
  struct stat before;
  ASSERT_EQ(::stat(Path("board.pl").c_str(), &before), 0);
  if (before.st_ctim.tv_nsec % 1000000 == 0) GTEST_SKIP() << "no fine stamps here";
  // Past the change time's step, so that the read is kept.
  usleep(150 * 1000);
  EXPECT_TRUE(IsPictureLinkFile("board.pl"));
  EXPECT_TRUE(IsPictureLinkFile("BOARD.PL"));

  Write("board.pl", "PIC2.2 board");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("board.pl").c_str(), times, 0), 0);
  EXPECT_FALSE(IsPictureLinkFile("board.pl"));
  usleep(150 * 1000);
  Write("board.pl", "PIC1.1 board");
  EXPECT_TRUE(IsPictureLinkFile("board.pl"));
  ASSERT_EQ(unlink(Path("board.pl").c_str()), 0);
  EXPECT_FALSE(IsPictureLinkFile("board.pl"));
}

// The drive letter of a key: the name's own, the current drive's, or C
// where the current directory lies under no drive.
TEST_F(PictureLinks, PictureLinkKey) {
  EXPECT_EQ(PictureLinkKey("D:/Pics/A.PL"), "d:\\pics\\a.pl");
  EXPECT_EQ(PictureLinkKey("Pics/A.pl"), "c:pics\\a.pl");
  Write("win.ini", "[Drives]\nQ=" + Path("") + "\n");
  win::ReloadDriveMap();
  ASSERT_EQ(win::GetCurrentDrive(), 'Q');
  EXPECT_EQ(PictureLinkKey("a.pl"), "q:a.pl");
}

}  // namespace
}  // namespace checks
