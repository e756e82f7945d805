#include "verifier/scanner/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/scanner/scanner_fixture.h"

namespace {

using scanner_test::Outcome;

// A literal with its NUL bytes, without the final one.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

class ScannerWarnings : public scanner_test::ScannerEnv {
 protected:
  // The text of the one box that ShowWarning(code, argument) shows.
  std::string Shown(const char* code, const char* argument) {
    Outcome o = Run([&] { scanner::ShowWarning(code, argument); });
    EXPECT_FALSE(o.exited);
    EXPECT_EQ(front.boxes().size(), 1u);
    if (front.boxes().empty()) return "<no box>";
    const auto& box = front.boxes().front();
    EXPECT_EQ(box.caption, "Processing Error");
    EXPECT_EQ(box.type, win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, nullptr);
    return box.text;
  }
};

TEST_F(ScannerWarnings, LineIsTheFormatWithItsEscapesResolved) {
  WriteMessages(
      "W0003 Tag name\\t\"%ls\" is too long.\\nShorten it to 32 \\\\ \\q letters.\\\n");
  const std::string name33 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG";
  EXPECT_EQ(Shown("W0003", name33.c_str()),
            "W0003 Tag name\t\"" + name33 + "\" is too long.\nShorten it to 32 \\ q letters.");
}

TEST_F(ScannerWarnings, FirstLineThatBeginsWithTheExactCodeWins) {
  struct Case {
    const char* title;
    std::string file;
    const char* code;
    std::string shown;
  };
  const Case cases[] = {
      {"first of two", "W0001 first %ls\nW0001 second %ls\n", "W0001", "W0001 first x"},
      {"lower case does not match", "w0001 lower %ls\nW0001 upper %ls\n", "W0001", "W0001 upper x"},
      {"further digits still match", "W00012 longer %ls\n", "W0001", "W00012 longer x"},
      {"code not at the start", " W0003 indented\n\nW0003 real %ls\n", "W0003", "W0003 real x"},
      {"escape before the code", "\\W0004 escaped %ls\n", "W0004", "W0004 escaped x"},
      {"crlf file", "W0005 a\r\nW0006 crlf %ls\r\n", "W0006", "W0006 crlf x"},
      {"no final line end", "W0001 a\nW0008 last %ls", "W0008", "W0008 last x"},
      {"every %ls is the argument, other % kept", "W0007 %ls, 100% %d %s %n %ls\n", "W0007",
       "W0007 x, 100% %d %s %n x"},
      {"NUL ends a line", Bytes("W0002 before\0after %ls\nW0002 not this\n"), "W0002",
       "W0002 before"},
      {"NUL at the start hides a line", Bytes("\0W0011 hidden\nW0011 shown %ls\n"),
       "W0011", "W0011 shown x"},
      {"missing code", "W0001 one\n", "W0009", "Error Code W0009 not found in error message file"},
      {"empty file", "", "W0001", "Error Code W0001 not found in error message file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteMessages(c.file);
    EXPECT_EQ(Shown(c.code, "x"), c.shown);
  }
}

TEST_F(ScannerWarnings, LinesOver127CharactersAreSplit) {
  const std::string tail(150, 't');
  WriteMessages("W0004 " + tail + " %ls\n" + std::string(127, 'A') + "W0005 from the rest %ls\n");
  // The W0004 line reaches the format only in its first 127 characters.
  EXPECT_EQ(Shown("W0004", "arg"), "W0004 " + tail.substr(0, 121));
  // The rest of an overlong line is a line of its own.
  EXPECT_EQ(Shown("W0005", "arg"), "W0005 from the rest arg");
}

TEST_F(ScannerWarnings, ComposedMessageIsCutAtTheBuffer) {
  WriteMessages("W0002 %ls|%ls|%ls\n");
  const std::string argument(100, 'a');
  const std::string whole = "W0002 " + argument + "|" + argument + "|" + argument;
  EXPECT_EQ(Shown("W0002", argument.c_str()), whole.substr(0, scanner::MessageBufferSize - 1));
}

TEST_F(ScannerWarnings, MissingFileNamesThePathAndTheCode) {
  std::remove(MessagesPath().c_str());
  win::FlushNameCache();
  EXPECT_EQ(Shown("W0006", "NAME"),
            "Unable to open error message file, Z:/ZUVA/programs/messages.err\n"
            "Error Code is: W0006");
}

TEST_F(ScannerWarnings, FileIsReadAnewForEveryWarningAndCancelActsAsOk) {
  WriteMessages("W0001 old %ls\n");
  front.QueueAnswer(win::IDCANCEL);
  EXPECT_EQ(Shown("W0001", "a"), "W0001 old a");
  EXPECT_EQ(front.boxes().front().answer, win::IDCANCEL);
  WriteMessages("W0001 new %ls\n");
  EXPECT_EQ(Shown("W0001", "b"), "W0001 new b");
}

TEST_F(ScannerWarnings, UnrecoverableErrorEndsTheProgramWithStatusOne) {
  Outcome o = Run([] { scanner::UnrecoverableError(); });
  EXPECT_TRUE(o.exited);  // Run checks the box: "Unrecoverable Error!", no caption, OK
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.shown.empty());
}

// Each warning reaches the listener before its box, with the markup it is
// about: a start tag even when its values hold '<' or '>', an end tag or an
// instruction by looking back, and the unrecoverable end as fatal.
TEST_F(ScannerWarnings, EveryWarningReachesTheListenerWithItsMarkup) {
  const std::string name33(33, 'N');
  struct Case {
    const char* title;
    std::string text;
    std::size_t opener;  // of the markup the first warning is about
    std::vector<std::string> codes;  // "!" for the fatal end
  };
  const Case cases[] = {
      {"long attribute name after a quoted '<' and '>'",
       "ab <T X=\"<\" Y='>' " + name33 + "=1>", 3, {"W0004"}},
      {"long tag name", "<A>x<" + name33 + ">", 4, {"W0003"}},
      {"end tag the text ends inside", "<A>text</B", 7, {"W0002"}},
      {"attribute without a value", "<P>\n<A HREF>", 4, {"W0006", "!"}},
      {"instruction too long a value", "<A> <?I V=\"" + std::string(300, 'v') + "\">", 4,
       {"W0011", "!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<scanner::Warning> heard;
    std::size_t boxesBefore = 0;
    scanner::SetWarningSink([&](const scanner::Warning& w) {
      heard.push_back(w);
      if (heard.size() == 1) boxesBefore = front.boxes().size();
    });
    scanner::ResetState();
    const std::string text = c.text;
    Run([&] {
      const char* p = text.c_str();
      while ((p = scanner::FindMarkup(p)) != nullptr) {
        scanner::SkipMarkup(p, scanner::scan.FoundMarkupKind);
        if (scanner::scan.ScanPosition == p) break;
        p = scanner::scan.ScanPosition;
      }
    });
    scanner::SetWarningSink(nullptr);
    ASSERT_EQ(heard.size(), c.codes.size());
    EXPECT_EQ(boxesBefore, 0u);  // heard before the box
    for (std::size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].fatal, c.codes[i] == "!");
      EXPECT_EQ(heard[i].code, c.codes[i] == "!" ? "" : c.codes[i]);
    }
    EXPECT_EQ(heard[0].text.rfind(c.codes[0], 0), 0u) << heard[0].text;
    EXPECT_EQ(scanner::WarningOpener(heard[0], text.c_str()) - text.c_str(),
              static_cast<std::ptrdiff_t>(c.opener));
  }
}

// Looking back never passes the start of the text.
TEST(WarningOpenerTest, LooksBackNoFurtherThanTheText) {
  const std::string text = "no markup here";
  scanner::Warning w;
  w.position = text.c_str() + 5;
  EXPECT_EQ(scanner::WarningOpener(w, text.c_str()), w.position);
  w.position = nullptr;
  EXPECT_EQ(scanner::WarningOpener(w, text.c_str()), text.c_str());
}

}  // namespace
