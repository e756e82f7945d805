// The dialog's logic without a dialog: names, the reduction check and the
// converter commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pixforge/chosen_path.h"
#include "pixforge/commands.h"
#include "pixforge/reduction.h"
#include "pixforge/resources.h"

namespace pixforge {
namespace {

// The search for the dot starts at the beginning of the path and takes no notice of backslashes,
// so a dot in a directory name wins: "C:\OLD.DIR\CAT.PCX" gives the stem "C:\OLD" and the
// extension ".DIR\CAT.PCX". The extension keeps its dot, and without a dot it is empty and the
// stem is the whole path.
TEST(SplitChosenPath, SplitsAtTheFirstDotOfTheWholePath) {
  struct Case {
    const char* path;
    const char* stem;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\PICS\\CAT.PCX", "C:\\PICS\\CAT", ".PCX"},
      {"C:\\OLD.DIR\\CAT.PCX", "C:\\OLD", ".DIR\\CAT.PCX"},
      {"/home/u/cat.tar.mac", "/home/u/cat", ".tar.mac"},
      {"C:\\PICS\\CAT", "C:\\PICS\\CAT", ""},
      {".MAC", "", ".MAC"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const ChosenPath split = SplitChosenPath(c.path);
    EXPECT_EQ(split.stem, c.stem) << c.path;
    EXPECT_EQ(split.ext, c.ext) << c.path;
  }
}

// Joining adds no dot of its own, so the extension must bring one. The stem of 300 characters
// shows that the result is not held to a fixed buffer.
TEST(OutputName, JoinsStemAndExtensionWhole) {
  EXPECT_EQ(OutputName("C:\\PICS\\CAT", ".BMP"), "C:\\PICS\\CAT.BMP");
  EXPECT_EQ(OutputName("", ".BMP"), ".BMP");
  const std::string longStem(300, 'x');
  EXPECT_EQ(OutputName(longStem, ".G4"), longStem + ".G4");
}

// The mixed cases fix the order of the checks. "0.5" is refused for its leading zero before its
// dot is looked at, "-.5" for its dot before its sign, and "12a" for its letter before its range.
// Moving a check would change which message the user sees.
TEST(ValidateReduction, AcceptsOneToNinetyNineAndRefusesTheRestInOrder) {
  constexpr const char* kLeadingZero = "Re-enter number without the leading zero";
  constexpr const char* kWhole = "Please enter a whole number between 1-99";
  constexpr const char* kSign = "Re-enter number without the sign";
  constexpr const char* kNumeric = "Only numeric characters allowed";
  constexpr const char* kRange = "PLease enter a number between 1 - 99";
  struct Case {
    const char* text;
    int value;
    const char* message;
    const char* caption;
  };
  // A refused text has the value 0, which no accepted text can have, since reductions start at 1.
  // The range message has a caption of one space where the others have an empty one. "1000" is
  // judged by its first three characters, "100", and so is out of range, while the x of "99x" is
  // still among the three and makes it non-numeric.
  const Case cases[] = {
      {"5", 5, nullptr, nullptr},     {"50", 50, nullptr, nullptr},
      {"99", 99, nullptr, nullptr},   {"1", 1, nullptr, nullptr},
      {"0", 0, kLeadingZero, ""},     {"00", 0, kLeadingZero, ""},
      {"05", 0, kLeadingZero, ""},    {"0.5", 0, kLeadingZero, ""},
      {".5", 0, kWhole, ""},          {"5.", 0, kWhole, ""},
      {"+5", 0, kSign, ""},           {"-5", 0, kSign, ""},
      {"-.5", 0, kWhole, ""},         {"x0", 0, kNumeric, ""},
      {"5a", 0, kNumeric, ""},        {"12a", 0, kNumeric, ""},
      {" 5", 0, kNumeric, ""},        {"100", 0, kRange, " "},
      {"999", 0, kRange, " "},        {"", 0, kWhole, ""},
      // Only three characters count, as the edit holds no more.
      {"1000", 0, kRange, " "},       {"99x", 0, kNumeric, ""},
  };
  for (const Case& c : cases) {
    const ReductionCheck check = ValidateReduction(c.text);
    EXPECT_EQ(check.value, c.value) << '"' << c.text << '"';
    // The caption is compared for refused texts alone; an accepted one is recognised by its null
    // message.
    if (c.message == nullptr) {
      EXPECT_EQ(check.message, nullptr) << '"' << c.text << '"';
    } else {
      // The assertion has to stop the test here, because EXPECT_STREQ on the caption below says
      // nothing useful when there is no message.
      ASSERT_NE(check.message, nullptr) << '"' << c.text << '"';
      EXPECT_STREQ(check.message, c.message) << '"' << c.text << '"';
      EXPECT_STREQ(check.caption, c.caption) << '"' << c.text << '"';
    }
  }
}

// Numbers below ten are padded with a zero: 5 must become ".05", for ".5" would read as fifty
// hundredths.
TEST(ReductionArg, IsADotAndTwoDigits) {
  EXPECT_EQ(ReductionArg(1), ".01");
  EXPECT_EQ(ReductionArg(5), ".05");
  EXPECT_EQ(ReductionArg(10), ".10");
  EXPECT_EQ(ReductionArg(25), ".25");
  EXPECT_EQ(ReductionArg(99), ".99");
}

// rdpcx takes the picture first and temp.bit second, rdmac the other way round. Swapping them
// would hand the converter its output file as its input.
TEST(ConverterCommands, ReadersTakeTheirFilesInTheirOwnOrder) {
  EXPECT_EQ(ReaderCommand(InputType::Pcx, "C:\\APPS", "C:\\PICS\\CAT.PCX"),
            "C:\\APPS\\programs\\rdpcx C:\\PICS\\CAT.PCX C:\\APPS\\temp.bit");
  EXPECT_EQ(ReaderCommand(InputType::Mac, "C:\\APPS", "C:\\PICS\\CAT.MAC"),
            "C:\\APPS\\programs\\rdmac C:\\APPS\\temp.bit C:\\PICS\\CAT.MAC");
  // The directory is used as it stands, a trailing backslash included, and
  // an empty name leaves its place empty.
  EXPECT_EQ(ReaderCommand(InputType::Pcx, "C:\\APPS\\", ""),
            "C:\\APPS\\\\programs\\rdpcx  C:\\APPS\\\\temp.bit");
}

// The input type matters for PCX output alone: from Mac it is written by wrpcx, from Pcx there is
// no writer. The other three outputs have the same writer for both inputs.
TEST(ConverterCommands, EveryPairHasItsWriterExceptPcxToPcx) {
  struct Case {
    InputType in;
    OutputType out;
    const char* writer;  // nullptr: none
  };
  const Case cases[] = {
      {InputType::Pcx, OutputType::Bmp, "wrbmp"}, {InputType::Pcx, OutputType::G4, "wrg4"},
      {InputType::Pcx, OutputType::Img, "wrimg"}, {InputType::Pcx, OutputType::Pcx, nullptr},
      {InputType::Mac, OutputType::Bmp, "wrbmp"}, {InputType::Mac, OutputType::G4, "wrg4"},
      {InputType::Mac, OutputType::Img, "wrimg"}, {InputType::Mac, OutputType::Pcx, "wrpcx"},
  };
  for (const Case& c : cases) {
    const auto writer = FindWriter(c.in, c.out);
    // A pair without a writer has nothing to dereference, so the loop goes on before the checks
    // that use the writer.
    if (c.writer == nullptr) {
      EXPECT_FALSE(writer.has_value());
      continue;
    }
    ASSERT_TRUE(writer.has_value()) << c.writer;
    EXPECT_STREQ(writer->name, c.writer);
    // The reduction is empty here, so wrpcx gets no "-r" either and one expected text fits every
    // writer in the table.
    EXPECT_EQ(WriterCommand(*writer, "C:\\APPS", "C:\\PICS\\CAT.X", ""),
              std::string("C:\\APPS\\programs\\") + c.writer +
                  " C:\\APPS\\temp.bit C:\\PICS\\CAT.X");
  }
}

// Both writers are given the same ".25"; wrpcx turns it into "-r .25" at the end of the line,
// wrbmp drops it. A caller may therefore pass the reduction without first asking which writer it
// has.
TEST(ConverterCommands, OnlyThePcxWriterTakesTheReduction) {
  const auto wrpcx = FindWriter(InputType::Mac, OutputType::Pcx);
  ASSERT_TRUE(wrpcx.has_value());
  EXPECT_EQ(WriterCommand(*wrpcx, "C:\\APPS", "C:\\PICS\\CAT.PCX", ".25"),
            "C:\\APPS\\programs\\wrpcx C:\\APPS\\temp.bit C:\\PICS\\CAT.PCX -r .25");
  const auto wrbmp = FindWriter(InputType::Mac, OutputType::Bmp);
  ASSERT_TRUE(wrbmp.has_value());
  EXPECT_EQ(WriterCommand(*wrbmp, "C:\\APPS", "C:\\PICS\\CAT.BMP", ".25"),
            "C:\\APPS\\programs\\wrbmp C:\\APPS\\temp.bit C:\\PICS\\CAT.BMP");
}

// The directory is as long as ProductDir can hold, 67 characters, and it appears twice in the
// writer's line. With the output name of 79 and the fixed parts, the line comes to 67 + 16 + 67 +
// 10 + 79 + 7 = 246 characters, and none may be lost.
TEST(ConverterCommands, LongPartsAreNeverCut) {
  const std::string dir = "C:\\" + std::string(64, 'D');       // 67 characters
  const std::string out = "C:\\" + std::string(72, 'O') + ".PCX";  // 79 characters
  const auto wrpcx = FindWriter(InputType::Mac, OutputType::Pcx);
  ASSERT_TRUE(wrpcx.has_value());
  EXPECT_EQ(WriterCommand(*wrpcx, dir, out, ".99"),
            dir + "\\programs\\wrpcx " + dir + "\\temp.bit " + out + " -r .99");
  EXPECT_EQ(ViewerCommand(dir, out), dir + "\\programs\\peekr.exe " + out);
}

TEST(ConverterCommands, FormatFillsSlotsInOrder) {
  EXPECT_EQ(FormatCommand("a%lsb%lsc", {"1", "2"}), "a1b2c");
  // If inserted text were scanned again, the "x" would land in the slot brought in by the first
  // text and give "x%ls".
  EXPECT_EQ(FormatCommand("%ls%ls", {"%ls", "x"}), "%lsx");  // a text is not a format
  EXPECT_EQ(FormatCommand("a%ls", {}), "a");
}

// A string is copied whole when it fits and cut to the buffer, still
// ended, when it does not; an id without a string leaves the buffer empty.
// Templates are found by name ignoring case.
TEST(PixforgeResources, StringsAndTemplatesAreFoundByName) {
  char whole[256];
  const int n = LoadString(nullptr, IDS_FILE_FILTER, whole, sizeof whole);
  // The string must be longer than 7 characters, or the buffer of 8 below would hold it whole and
  // the cut would go untested.
  ASSERT_GT(n, 7);
  EXPECT_EQ(n, static_cast<int>(std::strlen(whole)));
  char cut[8];
  // Seven characters and the closing NUL fill the buffer of 8; the count returned leaves out the
  // NUL.
  EXPECT_EQ(LoadString(nullptr, IDS_FILE_FILTER, cut, sizeof cut), 7);
  EXPECT_EQ(std::string(cut), std::string(whole, 7));
  // The buffer still holds the filter string from the first call, so finding it empty afterwards
  // shows that the failed lookup wrote to it.
  EXPECT_EQ(LoadString(nullptr, 1, whole, sizeof whole), 0);
  EXPECT_STREQ(whole, "");
  // Addresses are compared, not contents: the lookup must return the same template object that
  // GraphicsCnvBox() refers to.
  EXPECT_EQ(FindDialogTemplate("GRAPHICSCNVBOX"), &GraphicsCnvBox());
  EXPECT_EQ(FindDialogTemplate("AboutBox"), &AboutBox());
  EXPECT_EQ(FindDialogTemplate("VerifyDlg"), nullptr);
}

}  // namespace
}  // namespace pixforge
