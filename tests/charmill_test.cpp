// End-to-end tests of the built charmill program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;

const fs::path kProgram = fs::path(ZUVA_BINARY_DIR) / "bin" / "charmill";

// Compared in full with the program's error output, after the line that names the error, so a
// change to the program's wording must be made here too.
const char kUsage[] =
    "CHARMILL translates a list of character entity reference names and values\n"
    "from an ASCII form into a binary form suitable for use by ZUVA.  The input\n"
    "file is 'charactr.lst' which contains an 8-byte entity name (padded with\n"
    "spaces if necessary) followed by a 3-byte character code (determined from\n"
    "the 'Character Map' application).  The list should be sorted and have no\n"
    "blank lines.  The data file produced is placed in the file 'charactr.dat'\n"
    "which is later used by ZUVA to resolve character references.\n"
    "Input looks like:\n"
    "amp     038\n"
    "apos    039\n"
    "ast     042\n"
    "  ...etc.\n"
    "The output file contains a series of data structures defined as:\n"
    "struct CharData {\n"
    "  char EntName[8];\n"
    "  int EntValue;\n"
    "} CharData;\n"
    "with the first element containing the count of entities in the file\n"
    "and the remainder holding the actual names and values.\n";

// Each test gets a directory of its own, which becomes the program's current directory. The
// program takes no arguments and finds the list and the table there by their fixed names.
class CharmillTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
  // directory.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  console_run::Result Charmill() { return console_run::Run(kProgram, {}, dir_.path()); }
  fs::path List() const { return dir_ / "charactr.lst"; }
  fs::path Table() const { return dir_ / "charactr.dat"; }

  console_run::TempDir dir_;
};

// The HTML 4 names of the Latin-1 characters 160 to 255.
const std::array<const char*, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Builds one list line: the name padded with spaces to eight columns, then the code in three
// digits, so ("yen", 165) gives "yen", five spaces and "165". A name longer than eight characters
// would push the code out of its columns.
std::string ListLine(const std::string& name, int code) {
  char line[16];
  std::snprintf(line, sizeof line, "%-8s%03d\n", name.c_str(), code);
  return line;
}

TEST_F(CharmillTest, CompilesTheLatin1EntitySet) {
  std::string list;
  // The position in kLatin1 gives the code: "copy" is at index 9, so it is written with 169.
  for (int i = 0; i < 96; ++i) list += ListLine(kLatin1[i], 160 + i);
  WriteFile(List(), list);

  console_run::Result run = Charmill();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");

  std::string table = ReadFile(Table());
  // One header record and 96 entries of ten bytes each, 970 in all. This is an ASSERT because the
  // lookups below index the table by record.
  ASSERT_EQ(table.size(), 10u * 97);
  // Reads a record's value from its bytes 8 and 9, low byte first, whatever the byte order of the
  // host. The cast to unsigned char matters where char is signed: the bytes FF 00 of "yuml" must
  // give 255, not -1.
  auto value = [&](std::size_t record) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(table[record * 10 + at]); };
    return static_cast<std::int16_t>(byte(8) | byte(9) << 8);
  };
  EXPECT_EQ(table.substr(0, 8), std::string("ENTDATA\0", 8));
  EXPECT_EQ(value(0), 96);
  for (std::size_t i = 0; i < 96; ++i) {
    std::string name = kLatin1[i];
    // The list pads names with spaces, but the table pads them with zero bytes.
    name.resize(8, '\0');
    EXPECT_EQ(table.substr((i + 1) * 10, 8), name) << kLatin1[i];
    EXPECT_EQ(value(i + 1), static_cast<int>(160 + i)) << kLatin1[i];
  }
}

TEST_F(CharmillTest, WritesTheDocumentedExampleByteForByte) {
  // The lines end in CR LF here, and the carriage return must leave no trace in the names or
  // values.
  WriteFile(List(), "amp     038\r\napos    039\r\n");
  WriteFile(Table(), std::string(100, 'x'));  // an older, longer table is emptied first
  EXPECT_EQ(Charmill().status, 0);
  // The literal is split after each value because a hex escape takes in every hex digit that
  // follows: "\x00" joined to "amp" would swallow the "a". The explicit length of 30 keeps the
  // embedded zero bytes.
  EXPECT_EQ(ReadFile(Table()), std::string("ENTDATA\0\x02\x00"
                                           "amp\0\0\0\0\0\x26\x00"
                                           "apos\0\0\0\0\x27\x00",
                                           30));
}

TEST_F(CharmillTest, AnEmptyListGivesTheHeaderAlone) {
  WriteFile(List(), "");
  EXPECT_EQ(Charmill().status, 0);
  // Eight bytes of name and a count of zero.
  EXPECT_EQ(ReadFile(Table()), std::string("ENTDATA\0\0\0", 10));
}

TEST_F(CharmillTest, AListThatCannotBeOpenedPrintsTheUsageAndMakesNoTable) {
  // Both rounds share one directory, which works because the first must leave no table behind. The
  // directory is a separate case because on Linux it can be opened for reading, and only the read
  // fails.
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "list is a directory" : "no list");
    if (directory) fs::create_directory(List());
    console_run::Result run = Charmill();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("Unable to open input file\n") + kUsage);
    EXPECT_FALSE(fs::exists(Table()));
  }
}

TEST_F(CharmillTest, ATableThatCannotBeOpenedIsReportedWithoutTheUsage) {
  WriteFile(List(), "amp     038\n");
  fs::create_directory(Table());
  console_run::Result run = Charmill();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Unable to open output file\n");
  EXPECT_TRUE(fs::is_directory(Table()));
  // The list must come through a failed run unchanged.
  EXPECT_EQ(ReadFile(List()), "amp     038\n");
}

TEST_F(CharmillTest, ATableThatIsTheListIsNotOpened) {
  WriteFile(List(), "amp     038\n");
  // The relative target is resolved from the link's own directory, so it names the list. Opening
  // the table for writing through the link would empty the program's own input.
  fs::create_symlink("charactr.lst", Table());
  console_run::Result run = Charmill();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Unable to open output file\n");
  EXPECT_EQ(ReadFile(List()), "amp     038\n");
}

// The table is replaced whole, so a name that leads to anything but an
// ordinary file (here a device) is refused and left as it is.
TEST_F(CharmillTest, ATableThatIsNoOrdinaryFileIsRefusedAndKept) {
  WriteFile(List(), "amp     038\n");
  fs::create_symlink("/dev/full", Table());
  console_run::Result run = Charmill();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Unable to open output file\n");
  // The link itself must survive; a rename onto this name would have replaced it with an ordinary
  // file.
  EXPECT_EQ(fs::read_symlink(Table()), "/dev/full");
}

TEST_F(CharmillTest, BinaryGarbageGivesWellFormedRecords) {
  std::string garbage;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by design, and the bytes are taken from bit 16 up because the low bits of
  // such a generator repeat after short periods.
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>(state >> 16);
  }
  garbage += std::string(5000, 'z');  // and a line far longer than a piece
  WriteFile(List(), garbage);
  console_run::Result run = Charmill();
  EXPECT_EQ(run.status, 0);
  std::string table = ReadFile(Table());
  ASSERT_GE(table.size(), 10u);
  ASSERT_EQ(table.size() % 10, 0u);
  unsigned count = static_cast<unsigned char>(table[8]) | static_cast<unsigned char>(table[9]) << 8;
  EXPECT_EQ(table.substr(0, 8), std::string("ENTDATA\0", 8));
  // Which entries the garbage yields is left open; only the header's count has to agree with the
  // records that follow it.
  EXPECT_EQ(count, table.size() / 10 - 1);
}

}  // namespace
