// The pieces of the batch command that stand on their own: its argument
// parser, the line table and the compiler-style verdict line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/app/batch_options.h"
#include "verifier/app/line_table.h"
#include "verifier/app/verdict_line.h"

namespace app {
namespace {

TEST(LineTableTest, LocatesOffsetsByLineAndByteColumn) {
  const std::string text = "ab\ncd\r\n\nlast";
  LineTable table;
  table.Build(text.data(), text.size());
  EXPECT_EQ(table.LineCount(), 4u);
  struct Case {
    std::uint32_t offset, line, column;
  } cases[] = {
      {0, 1, 1}, {2, 1, 3},  // the LF belongs to its line
      {3, 2, 1}, {5, 2, 3},  {6, 2, 4}, {7, 3, 1}, {8, 4, 1},
      {11, 4, 4}, {12, 4, 5}, {500, 4, 493},  // past the end: the last line
  };
  for (const Case& c : cases) {
    const LineColumn at = table.Locate(c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }

  // Building again forgets the old document; an empty one has one line.
  table.Build("", 0);
  EXPECT_EQ(table.LineCount(), 1u);
  EXPECT_EQ(table.Locate(0).line, 1u);
  const std::string trailing = "x\n";
  table.Build(trailing.data(), trailing.size());
  EXPECT_EQ(table.Locate(2).line, 2u);
}

// A large text is taken in pieces: line ends on and beside every place it
// may be split come out as in one pass.
TEST(LineTableTest, ALargeTextLocatesAsInOnePass) {
  std::string text(5 * 1024 * 1024 + 13, 'x');
  for (std::size_t at = 36; at < text.size(); at += 37) text[at] = '\n';
  for (std::size_t parts = 2; parts <= 8; ++parts) {
    const std::size_t piece = (text.size() + parts - 1) / parts;
    for (std::size_t at = piece - 1; at <= piece + 1; ++at) text[at] = '\n';
  }
  LineTable table;
  table.Build(text.data(), text.size());
  std::uint32_t line = 1, start = 0;
  for (std::uint32_t at = 0; at < text.size(); ++at) {
    if (at % 101 == 0 || text[at] == '\n' || (at > 0 && text[at - 1] == '\n')) {
      const LineColumn found = table.Locate(at);
      ASSERT_EQ(found.line, line) << at;
      ASSERT_EQ(found.column, at - start + 1) << at;
    }
    if (text[at] == '\n') {
      ++line;
      start = at + 1;
    }
  }
  EXPECT_EQ(table.LineCount(), line);
}

checks::Verdict MakeVerdict(checks::EntryKind kind, std::string value, std::string tag,
                            std::string attribute, std::string frame) {
  checks::Verdict v;
  v.kind = kind;
  v.value = std::move(value);
  v.tag = std::move(tag);
  v.attribute = std::move(attribute);
  v.frameLabel = std::move(frame);
  return v;
}

TEST(VerdictLineTest, NamesWhatWasMissingAndWhereOnOneLine) {
  using checks::EntryKind;
  struct Case {
    checks::Verdict verdict;
    bool header;
    const char* line;
  } cases[] = {
      {MakeVerdict(EntryKind::Frame, "MISSING", "FRAME", "NEXT", "INTRO"), false,
       "/d/A.ide:3:7: error: NOT FOUND: FRAME 'MISSING' (FRAME NEXT, frame 'INTRO')\n"},
      {MakeVerdict(EntryKind::File, "style.sty", "FILE", "STYLE", "stale"), true,
       "/d/A.ide:3:7: error: NOT FOUND: FILE 'style.sty' (FILE STYLE, document header)\n"},
      {MakeVerdict(EntryKind::Program, "run.exe -x", "EXECUTE", "PROGRAM", ""), false,
       "/d/A.ide:3:7: error: NOT FOUND: PROGRAM 'run.exe -x' (EXECUTE PROGRAM, frame '')\n"},
      // A hotspot has no attribute; its text may span lines.
      {MakeVerdict(EntryKind::Frame, "two\r\nlines\t\x01", "HOTSPOT", "", "F1"), false,
       "/d/A.ide:3:7: error: NOT FOUND: FRAME 'two\\r\\nlines\\t\\x01' (HOTSPOT, frame 'F1')\n"},
      // A quote or a backslash inside a value cannot end it or fake an
      // escape: "it' (X" is one value, and so is a DOS name ending in '\'.
      {MakeVerdict(EntryKind::Frame, "it' (HOTSPOT, frame 'F", "HOTSPOT", "", "a'b"), false,
       "/d/A.ide:3:7: error: NOT FOUND: FRAME 'it\\' (HOTSPOT, frame \\'F' (HOTSPOT, frame "
       "'a\\'b')\n"},
      {MakeVerdict(EntryKind::File, "C:\\SOUNDS\\", "PLAY", "SOUND", "\\n"), false,
       "/d/A.ide:3:7: error: NOT FOUND: FILE 'C:\\\\SOUNDS\\\\' (PLAY SOUND, frame '\\\\n')\n"},
      // Bytes above ASCII pass as they are and DEL is escaped; outside the
      // quoted values a quote or a backslash is not.
      {MakeVerdict(EntryKind::Frame, "caf\xE9\x7F", "HOT'SP\\T", "", "\xE9"), false,
       "/d/A.ide:3:7: error: NOT FOUND: FRAME 'caf\xE9\\x7f' (HOT'SP\\T, frame '\xE9')\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatVerdictLine("/d/A.ide", {3, 7}, c.verdict, c.header), c.line);
}

// A byte to escape at every place of a group of sixteen, and past one or
// two plain groups, is escaped in a value and outside one alike; a quote
// and a backslash only inside a value, a high byte nowhere.
TEST(VerdictLineTest, EveryByteToEscapeIsEscapedWhereverItStands) {
  const struct {
    char byte;
    const char* inValue;
    const char* outside;
  } bytes[] = {{'\'', "\\'", "'"}, {'\\', "\\\\", "\\"}, {'\n', "\\n", "\\n"},
               {'\x01', "\\x01", "\\x01"}, {'\x1f', "\\x1f", "\\x1f"},
               {'\x7f', "\\x7f", "\\x7f"}, {'\x80', "\x80", "\x80"}, {' ', " ", " "}};
  for (const auto& b : bytes)
    for (std::size_t at = 0; at < 40; ++at) {
      const std::string before(at, 'v'), after(40 - at, 'w');
      const std::string text = before + b.byte + after;
      const checks::Verdict verdict = MakeVerdict(checks::EntryKind::Frame, text, text, "", "F");
      const std::string want = "/d/A.ide:1:1: error: NOT FOUND: FRAME '" + before + b.inValue +
                               after + "' (" + before + b.outside + after + ", frame 'F')\n";
      ASSERT_EQ(FormatVerdictLine("/d/A.ide", {1, 1}, verdict, false), want)
          << "byte " << static_cast<int>(static_cast<unsigned char>(b.byte)) << " at " << at;
    }
}

TEST(VerdictLineTest, WarningsCarryTheirCodeOnce) {
  EXPECT_EQ(FormatWarningLine("a.ide", {2, 5}, "W0004", "W0004 Name \"X\" too long.\nCut it."),
            "a.ide:2:5: warning: W0004 Name \"X\" too long.\\nCut it.\n");
  // A message file without the code shows another text: the code goes first.
  EXPECT_EQ(FormatWarningLine("a.ide", {1, 1}, "W0003", "Error Code W0003 not found"),
            "a.ide:1:1: warning: W0003 Error Code W0003 not found\n");
  EXPECT_EQ(FormatWarningLine("a.ide", {9, 1}, "", "Unrecoverable Error!", "error"),
            "a.ide:9:1: error: Unrecoverable Error!\n");
}

TEST(VerifyArgumentsTest, OptionsAndFilesInAnyOrder) {
  VerifyOptions options;
  std::string error;
  ASSERT_EQ(ParseVerifyArguments({"a.ide", "--all-messages", "--start", "4", "-o", "r.lnk",
                                  "--append", "--one-frame", "--yes", "a.ide", "--", "-x.ide"},
                                 &options, &error),
            ParseOutcome::Run)
      << error;
  EXPECT_TRUE(options.allMessages && options.append && options.oneFrame && options.yes);
  EXPECT_EQ(options.start, "4");
  EXPECT_EQ(options.output, "r.lnk");
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.ide", "a.ide", "-x.ide"}));

  VerifyOptions joined;
  ASSERT_EQ(ParseVerifyArguments({"--start=12", "-oout.lnk", "b.ide"}, &joined, &error),
            ParseOutcome::Run);
  EXPECT_EQ(joined.start, "12");
  EXPECT_EQ(joined.output, "out.lnk");
  EXPECT_FALSE(joined.allMessages || joined.append || joined.oneFrame || joined.yes);
}

TEST(VerifyArgumentsTest, HelpAndMistakes) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    const char* error;
  } cases[] = {
      {{"--help"}, ParseOutcome::Help, ""},
      {{"a.ide", "-h"}, ParseOutcome::Help, ""},
      {{}, ParseOutcome::Error, "no FILE given"},
      {{"--yes"}, ParseOutcome::Error, "no FILE given"},
      {{"--bogus", "a.ide"}, ParseOutcome::Error, "unknown option '--bogus'"},
      {{"a.ide", "--start"}, ParseOutcome::Error, "option '--start' needs a value"},
      {{"a.ide", "-o"}, ParseOutcome::Error, "option '-o' needs a value"},
      {{"--start", "x2", "a.ide"}, ParseOutcome::Error,
       "option '--start' takes a frame number, not 'x2'"},
      {{"--start=", "a.ide"}, ParseOutcome::Error, "option '--start' takes a frame number, not ''"},
      {{"--start", "-1", "a.ide"}, ParseOutcome::Error,
       "option '--start' takes a frame number, not '-1'"},
      {{"-o", "", "a.ide"}, ParseOutcome::Error,
       "option '-o' takes a report file name, not an empty one"},
  };
  for (const Case& c : cases) {
    VerifyOptions options;
    std::string error;
    EXPECT_EQ(ParseVerifyArguments(c.args, &options, &error), c.outcome) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(VerifyArgumentsTest, DomainListsByTheirExtensionInAnyCase) {
  EXPECT_TRUE(IsDomainListName("docs.lst"));
  EXPECT_TRUE(IsDomainListName("/a/DOCS.LsT"));
  EXPECT_FALSE(IsDomainListName("docs.lst.ide"));
  EXPECT_FALSE(IsDomainListName("lst"));
  EXPECT_FALSE(IsDomainListName("docslst"));
}

}  // namespace
}  // namespace app
