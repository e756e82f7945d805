// The document header walk and the FILE, FRAME and BUTTON attribute checks:
// what each checks, the entry kinds and the counters, and BUTTON links by
// TYPE and POS.
#include "verifier/checks/header_checks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "verifier/checks/checks.h"
#include "verifier/checks/test_support.h"

namespace checks {
namespace {

using namespace checks::testing;

using HeaderChecks = CheckRun;

// The FILE tag's entries follow the file header directly, with no frame
// header in either mode; they count toward the file only, so frame 1's
// count stays 0. A processing instruction in the header is passed over.
TEST_F(HeaderChecks, FileTagEntriesGetNoFrameHeaderAndCountTowardTheFile) {
  Write("doc.sty", "");
  Write("main.ide",
        "<!DOCTYPE x><?XYZ A=1>\n"
        "<FILE STYLE=\"doc.sty\" DOMAIN=\"gone.dom\" HELP=\"HELPME\" INDEX=\"one\" OTHER=\"x\">\n"
        "<FRAME LABEL=\"ONE\" STYLE=\"doc.sty\"></FRAME>\n"
        "<FRAME LABEL=\"HELPME\"></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false), TagEntry(false, "FILE", "DOMAIN", "FILE", "gone.dom"));
  EXPECT_EQ(frameErrors, (std::vector<int>{0, 0}));
  EXPECT_EQ(report.FileErrorCount, 1);

  EXPECT_EQ(VerifyAll("main.ide", true),
            TagEntry(true, "FILE", "STYLE", "FILE", "doc.sty") +
                TagEntry(false, "FILE", "DOMAIN", "FILE", "gone.dom") +
                TagEntry(true, "FILE", "HELP", "FRAME", "HELPME") +
                TagEntry(true, "FILE", "INDEX", "FRAME", "one") + FrameHeader("ONE") +
                TagEntry(true, "FRAME", "STYLE", "FILE", "doc.sty") + FrameHeader("HELPME"));
}

// A HELP label that is absent: NOT FOUND, kind FRAME, file count only.
// The header walk stops at the first frame, which the frame walk checks.
TEST_F(HeaderChecks, MissingHelpFrameAndFrameTagCounts) {
  Write("main.ide",
        "<FILE HELP=\"NOHELP\"><FRAME LABEL=\"ONE\" IMAGE=\"no.pcx\" NEXT=\"#9\"></FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", false), TagEntry(false, "FILE", "HELP", "FRAME", "NOHELP") +
                                              FrameHeader("ONE") +
                                              TagEntry(false, "FRAME", "IMAGE", "FILE", "no.pcx") +
                                              TagEntry(false, "FRAME", "NEXT", "FRAME", "#9"));
  EXPECT_EQ(frameErrors, (std::vector<int>{2}));
  EXPECT_EQ(report.FileErrorCount, 3);
}

// The header walk runs only when frame 1 is visited.
TEST_F(HeaderChecks, HeaderIsCheckedOnlyWithFrameOne) {
  Write("main.ide",
        "<FILE STYLE=\"gone.sty\"><FRAME LABEL=\"A\"></FRAME>"
        "<FRAME LABEL=\"B\"></FRAME></FILE>");
  EXPECT_EQ(Verify("main.ide", 2, 2, false), "");
  EXPECT_EQ(report.FileErrorCount, 0);
}

scanner::Table Button(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  scanner::Table table{};
  std::strcpy(table.name, "BUTTON");
  for (const auto& [name, value] : attributes) {
    std::strcpy(table.entries[table.count].name, name);
    std::strcpy(table.entries[table.count].value, value);
    ++table.count;
  }
  return table;
}

TEST(ButtonLinkKind, ComesFromTheLastTypeOrElseFromPos) {
  using K = ButtonLinkKind;
  struct {
    scanner::Table table;
    K kind;
  } cases[] = {
      {Button({{"TYPE", "FRAME"}}), K::Reference},
      {Button({{"TYPE", "pic"}}), K::File},
      {Button({{"TYPE", "Program"}}), K::File},
      {Button({{"TYPE", "NEXT"}}), K::Reference},
      {Button({{"TYPE", "prev"}}), K::Reference},
      {Button({{"TYPE", "INDEX"}}), K::Reference},
      {Button({{"TYPE", "HELP"}}), K::Reference},
      {Button({{"TYPE", "PREVIOUS"}}), K::None},
      {Button({{"TYPE", "OTHER"}, {"POS", "1"}}), K::None},         // TYPE decides
      {Button({{"TYPE", "PIC"}, {"TYPE", "HELP"}}), K::Reference},  // the last TYPE counts
      {Button({{"POS", "1"}}), K::Reference},
      {Button({{"POS", "2"}}), K::Reference},
      {Button({{"POS", "3"}}), K::None},
      {Button({{"POS", "4"}}), K::Reference},
      {Button({{"POS", "5"}}), K::Reference},
      {Button({{"POS", "05"}}), K::None},
      {Button({{"LINK", "x"}}), K::None},
  };
  int row = 0;
  for (const auto& c : cases) EXPECT_EQ(GetButtonLinkKind(&c.table), c.kind) << "row " << row++;
}

// BUTTONs in the header and in a frame: LINK as a file (PIC, PROGRAM: no
// program search), as a reference, or not at all; BITFILE always. Their
// NOT FOUND entries count toward the file only, wherever they stand.
TEST_F(HeaderChecks, ButtonsByTypeAndPos) {
  Write("tool", "");
  Write("b.bmp", "");
  Write("main.ide",
        "<FILE><BUTTON TYPE=\"PROGRAM\" LINK=\"tool\" BITFILE=\"b.bmp\">\n"
        "<BUTTON POS=\"3\" LINK=\"NOWHERE\" BITFILE=\"gone.bmp\">\n"
        "<FRAME LABEL=\"ONE\">\n"
        "<BUTTON LINK=\"NOWHERE\" BITFILE=\"gone2.bmp\">\n"
        "<BUTTON POS=\"4\" LINK=\"LOST\"><BUTTON TYPE=\"pic\" LINK=\"lost.pic\">\n"
        "</FRAME></FILE>");
  EXPECT_EQ(VerifyAll("main.ide", true),
            TagEntry(true, "BUTTON", "LINK", "FILE", "tool") +
                TagEntry(true, "BUTTON", "BITFILE", "FILE", "b.bmp") +
                TagEntry(false, "BUTTON", "BITFILE", "FILE", "gone.bmp") + FrameHeader("ONE") +
                TagEntry(false, "BUTTON", "BITFILE", "FILE", "gone2.bmp") +
                TagEntry(false, "BUTTON", "LINK", "FRAME", "LOST") +
                TagEntry(false, "BUTTON", "LINK", "FILE", "lost.pic"));
  EXPECT_EQ(frameErrors, (std::vector<int>{0}));
  EXPECT_EQ(report.FileErrorCount, 4);
}

}  // namespace
}  // namespace checks
