#include "verifier/scanner/scanner.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "verifier/scanner/scanner_fixture.h"

namespace {

using scanner::scan;
using scanner_test::Outcome;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

Entries EntriesOf(const scanner::Table& t) {
  Entries e;
  for (int i = 0; i < t.count; ++i) e.emplace_back(t.entries[i].name, t.entries[i].value);
  return e;
}

std::string Attributes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " A" + std::to_string(i) + "=" + std::to_string(i);
  return s;
}

class ScannerTest : public scanner_test::ScannerEnv {};

// ---- character classes ----

TEST_F(ScannerTest, NameCharactersAndBlanksAreAsciiOnly) {
  for (int c = 0; c < 256; ++c) {
    const bool name = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    EXPECT_EQ(scanner::IsNameChar(static_cast<unsigned char>(c)), name) << c;
  }
  const char text[] = "\t\n\v\f\r x";
  EXPECT_EQ(scanner::SkipBlanks(text), text + 6);
  EXPECT_EQ(scan.ScanPosition, text + 6);
  const char high[] = "\xA0\x85x";  // no byte above 0x7F is blank
  EXPECT_EQ(scanner::SkipBlanks(high), high);
}

// ---- finding markup ----

TEST_F(ScannerTest, FindMarkupClassifiesByTheCharacterBehindTheOpener) {
  struct Case {
    const char* text;
    char opener;
    int at;  // -1: nothing found
    scanner::MarkupKind kind;
  };
  const Case cases[] = {
      {"ab<?x>", '<', 2, scanner::MarkupInstruction},
      {"<frame>", '<', 0, scanner::MarkupStartTag},
      {"x </a>", '<', 2, scanner::MarkupEndTag},
      {"<!-- -->", '<', 0, scanner::MarkupDeclaration},
      {"<1A> < TAG> <", '<', -1, scanner::MarkupNone},
      {"<\xE9> <B>", '<', 4, scanner::MarkupStartTag},
      {"<B>{B>", '{', 3, scanner::MarkupStartTag},
      {"<B> <?x>", '{', -1, scanner::MarkupInstruction},  // no opener: the kind stays
      {"<B>", '\0', -1, scanner::MarkupInstruction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    scan.MarkupStartChar = c.opener;
    scan.FoundMarkupKind = scanner::MarkupInstruction;
    const char* before = "unchanged";
    scan.ScanPosition = before;
    const char* found = scanner::FindMarkup(c.text);
    if (c.at < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(scan.ScanPosition, before);
    } else {
      EXPECT_EQ(found, c.text + c.at);
      EXPECT_EQ(scan.ScanPosition, c.text + c.at);
    }
    EXPECT_EQ(scan.FoundMarkupKind, c.kind);
  }
}

TEST_F(ScannerTest, FindNextStartTagPassesOverEveryOtherItem) {
  const char text[] = "<!-- <X> --></E a><?I A=1>text<S A=1>";
  Outcome o = Run([&] { EXPECT_EQ(scanner::FindNextStartTag(text), text + 30); });
  EXPECT_TRUE(o.shown.empty());
  EXPECT_STREQ(scan.InstructionTable.name, "I");
  EXPECT_EQ(scan.ScanPosition, text + 30);
  EXPECT_EQ(scanner::FindNextStartTag("</E> plain < text"), nullptr);
}

TEST_F(ScannerTest, FindStartTagWalksFramesAsTheIndexDoes) {
  const char text[] = "<FILE TITLE=t><frame label=a>x<B A=1></FRAME><FRAME LABEL=\"b\">";
  std::vector<std::pair<std::string, long>> frames;
  Outcome o = Run([&] {
    const char* from = text;
    while (scanner::Table* t = scanner::FindStartTag(from, "frame")) {
      frames.emplace_back(scanner::FindAttribute("LABEL", t), scan.LastTagStart - text);
      from = scan.ScanPosition;
    }
  });
  EXPECT_TRUE(o.shown.empty());
  EXPECT_EQ(frames, (std::vector<std::pair<std::string, long>>{{"a", 14}, {"b", 45}}));
}

TEST_F(ScannerTest, EndTagWithoutCloseIsMetOnlyOnce) {
  const char text[] = "<FRAME LABEL=a></B";
  int found = 0;
  Outcome o = Run([&] {
    const char* from = text;
    while (scanner::FindStartTag(from, "FRAME") != nullptr && found < 10) {
      ++found;
      from = scan.ScanPosition;
    }
  });
  EXPECT_EQ(found, 1);
  EXPECT_EQ(o.shown, std::vector<std::string>{"W0002 B"});
  EXPECT_EQ(*scan.ScanPosition, '\0');
}

TEST_F(ScannerTest, ChangedOpenerMakesTheOldOnePlainText) {
  const char text[] = "<B X=1>{C Y=2>";
  scan.MarkupStartChar = '{';
  scanner::Table* t = nullptr;
  Run([&] { t = scanner::FindStartTag(text, "B"); });
  EXPECT_EQ(t, nullptr);
  Run([&] { t = scanner::FindStartTag(text, "c"); });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(scan.LastTagStart, text + 7);
  EXPECT_EQ(EntriesOf(*t), (Entries{{"Y", "2"}}));
}

// ---- start tags ----

struct TagCase {
  const char* title;
  std::string text;
  std::string name;
  Entries entries;
  std::vector<std::string> shown;
  bool exits;
  std::string rest;  // what follows ScanPosition when the tag was read
};

TEST_F(ScannerTest, ReadStartTag) {
  const std::string v240(240, 'v');
  const std::string long300(300, 'u');
  const TagCase cases[] = {
      {"quoted label", "<frame label=\"Intro\">x", "FRAME", {{"LABEL", "Intro"}}, {}, false, "x"},
      {"blanks and unquoted", "<TAG A = 'x'   B=y.z-1 >", "TAG", {{"A", "x"}, {"B", "y.z-1"}}, {},
       false, ""},
      {"no attributes", "<TAG>", "TAG", {}, {}, false, ""},
      {"case folded, values kept", "<tAg aB=Cd>", "TAG", {{"AB", "Cd"}}, {}, false, ""},
      {"inner apostrophe", "<TAG A='Joe's pad'>", "TAG", {{"A", "Joe's pad"}}, {}, false, ""},
      {"two apostrophe values", "<TAG A='it' B='x'>", "TAG", {{"A", "it"}, {"B", "x"}}, {}, false,
       ""},
      {"apostrophes in double quotes", "<TAG A=\"say 'hi'\">", "TAG", {{"A", "say 'hi'"}}, {},
       false, ""},
      {"line break and tab in a value", "<T A=\"a\r\nb\tc\nd\">", "T", {{"A", "a b c d"}}, {},
       false, ""},
      {"markup characters in a value", "<T A=\"a>b<c\">", "T", {{"A", "a>b<c"}}, {}, false, ""},
      {"0xE9 in a value", "<T A=\"\xE9\">", "T", {{"A", "\xE9"}}, {}, false, ""},
      {"240-character value", "<T A=\"" + v240 + "\">", "T", {{"A", v240}}, {}, false, ""},
      {"241-character value", "<T A=\"" + v240 + "v\">", "", {}, {"W0011 "}, true, ""},
      {"unclosed value", "<T A=\"abc", "", {}, {"W0011 "}, true, ""},
      {"long unquoted value keeps 240", "<T A=" + long300 + " B=2>", "T",
       {{"A", long300.substr(0, 240)}, {"B", "2"}}, {}, false, ""},
      {"15 attributes", "<T" + Attributes(15) + ">", "T", {}, {}, false, ""},
      {"16 attributes", "<T" + Attributes(16) + ">", "", {}, {"W0007 T"}, true, ""},
      {"unquoted path", "<TAG FILE=C:\\X.IDE>", "", {}, {"W0006 "}, true, ""},
      {"slash", "<TAG/>", "", {}, {"W0006 "}, true, ""},
      {"no value", "<T A=>", "", {}, {"W0005 A"}, true, ""},
      {"0xE9 ends a name", "<TA\xE9G>", "", {}, {"W0006 "}, true, ""},
      {"33-letter name", "<" + Letters(33) + " A=1>", Letters(33), {{"A", "1"}},
       {"W0003 " + Letters(33)}, false, ""},
      {"40-letter name", "<" + Letters(40) + ">", "", {},
       {"W0003 " + Letters(33), "W0006 " + Letters(40).substr(33)}, true, ""},
      {"33-letter attribute name", "<T " + Letters(33) + "=1>", "T", {{Letters(33), "1"}},
       {"W0004 " + Letters(33)}, false, ""},
      {"40-letter attribute name", "<T " + Letters(40) + "=1>", "", {},
       {"W0004 " + Letters(33), "W0006 " + Letters(33)}, true, ""},
      {"text ends in the tag", "<TAG A=1", "", {}, {"W0008 TAG"}, true, ""},
      {"apostrophe value at the very end", "<T A='x'", "", {}, {"W0008 T"}, true, ""},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.title);
    scanner::ResetState();
    scanner::Table* t = nullptr;
    Outcome o = Run([&] { t = scanner::ReadStartTag(c.text.c_str()); });
    EXPECT_EQ(o.exited, c.exits);
    EXPECT_EQ(o.shown, c.shown);
    if (c.exits) {
      EXPECT_EQ(o.status, 1);
      continue;
    }
    ASSERT_EQ(t, &scan.AttributeTable);
    EXPECT_EQ(scan.LastTagStart, c.text.c_str());
    EXPECT_EQ(t->name, c.name);
    if (c.title == std::string("15 attributes")) {
      EXPECT_EQ(t->count, 15);
      EXPECT_STREQ(scanner::FindAttribute("a14", t), "14");
    } else {
      EXPECT_EQ(EntriesOf(*t), c.entries);
    }
    EXPECT_EQ(std::string(scan.ScanPosition), c.rest);
  }
}

TEST_F(ScannerTest, UnquotedPathStoresItsDriveLetterBeforeTheError) {
  Outcome o = Run([&] { scanner::ReadStartTag("<TAG FILE=C:\\X.IDE>"); });
  EXPECT_TRUE(o.exited);
  EXPECT_STREQ(scan.AttributeTable.entries[0].name, "FILE");
  EXPECT_STREQ(scan.AttributeTable.entries[0].value, "C");
  EXPECT_EQ(*scan.ScanPosition, ':');
}

TEST_F(ScannerTest, EntriesOfEarlierTagsAreEmptied) {
  auto allEmpty = [] {
    for (const scanner::AttributeEntry& e : scan.AttributeTable.entries)
      if (e.name[0] != '\0' || e.value[0] != '\0') return false;
    return true;
  };
  Run([&] { scanner::ReadStartTag("<A V=1 W=2 X=3 Y=4 Z=5>"); });
  const scanner::Table saved = scan.AttributeTable;  // as a caller keeps a table across a search
  Run([&] { scanner::ReadStartTag("<B Q=9>"); });
  EXPECT_EQ(scan.AttributeTable.count, 1);
  EXPECT_STREQ(scan.AttributeTable.entries[1].name, "");
  EXPECT_STREQ(scan.AttributeTable.entries[4].value, "");
  EXPECT_STREQ(scan.AttributeTable.name, "B");
  scan.AttributeTable = saved;
  Run([&] { scanner::ReadStartTag("<C>"); });
  EXPECT_EQ(scan.AttributeTable.count, 0);
  EXPECT_TRUE(allEmpty());
}

TEST_F(ScannerTest, FindAttributeTakesTheLastOfRepeatedNames) {
  scanner::Table* t = nullptr;
  Run([&] { t = scanner::ReadStartTag("<TAG A=1 b=x A=2 LONGNAME1=long>"); });
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(scanner::FindAttribute("A", t), "2");
  EXPECT_STREQ(scanner::FindAttribute("B", t), "x");
  EXPECT_STREQ(scanner::FindAttribute("longname1", t), "long");
  EXPECT_EQ(scanner::FindAttribute("LONGNAME", t), nullptr);  // a long name is kept whole
  EXPECT_EQ(scanner::FindAttribute("C", t), nullptr);
}

// ---- processing instructions ----

TEST_F(ScannerTest, ReadInstruction) {
  struct Case {
    const char* title;
    std::string text;
    std::string name;
    Entries entries;
    std::vector<std::string> shown;
    bool exits;
  };
  const std::string longName = Letters(40);
  const Case cases[] = {
      {"attribute without value", "<?XYZ A=1 B>", "XYZ", {{"A", "1"}, {"B", ""}}, {}, false},
      {"opener change", "<?set markupst=\"{\">", "SET", {{"MARKUPST", "{"}}, {}, false},
      {"blank before '>'", "<?X A = 'q' >", "X", {{"A", "q"}}, {}, false},
      {"stray slash", "<?XYZ /A=1>", "", {}, {"W0007 XYZ"}, true},
      {"name too long", "<?" + longName + ">", Letters(33), {{longName.substr(33), ""}},
       {"[SGML ERROR] The instruction name \"" + Letters(33) + "\" is too long."}, false},
      {"invalid assignment", "<?X A=>", "", {},
       {"[SGML ERROR] Attribute \"A\" has invalid assignment(2)"}, true},
      {"text ends inside", "<?X A=1", "", {}, {"W0008 X"}, true},
      {"15 attributes", "<?X" + Attributes(15) + ">", "X", {}, {}, false},
      {"16 attributes", "<?X" + Attributes(16) + ">", "", {}, {"W0007 X"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    scanner::ResetState();
    scanner::Table* t = nullptr;
    Outcome o = Run([&] { t = scanner::ReadInstruction(c.text.c_str()); });
    EXPECT_EQ(o.exited, c.exits);
    EXPECT_EQ(o.shown, c.shown);
    if (c.exits) continue;
    ASSERT_EQ(t, &scan.InstructionTable);
    EXPECT_EQ(t->name, c.name);
    if (c.title == std::string("15 attributes"))
      EXPECT_EQ(t->count, 15);
    else
      EXPECT_EQ(EntriesOf(*t), c.entries);
    EXPECT_EQ(*scan.ScanPosition, '\0');
    EXPECT_EQ(scan.LastTagStart, nullptr);  // instructions leave it alone
  }
}

TEST_F(ScannerTest, InstructionEntriesBeyondTheCountAreKept) {
  Run([&] { scanner::ReadInstruction("<?X A=1 B=2>"); });
  Run([&] { scanner::ReadInstruction("<?Y C=3>"); });
  EXPECT_EQ(scan.InstructionTable.count, 1);
  EXPECT_STREQ(scan.InstructionTable.entries[0].name, "C");
  EXPECT_STREQ(scan.InstructionTable.entries[1].value, "2");
  EXPECT_EQ(scanner::FindAttribute("B", &scan.InstructionTable), nullptr);
}

// ---- end tags and declarations ----

TEST_F(ScannerTest, ReadEndTag) {
  struct Case {
    std::string text;
    const char* name;  // nullptr: nothing returned
    std::vector<std::string> shown;
    std::string rest;
  };
  const Case cases[] = {
      {"</FRAME   anything>x", "FRAME", {}, "x"},
      {"</>y", "", {}, "y"},
      {"</a b=\"c>d\">", "A", {}, "d\">"},
      {"</" + Letters(40) + ">z", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", {"W0001 " + Letters(33)}, "z"},
      {"</frame", nullptr, {"W0002 FRAME"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* name = nullptr;
    Outcome o = Run([&] { name = scanner::ReadEndTag(c.text.c_str()); });
    EXPECT_FALSE(o.exited);
    EXPECT_EQ(o.shown, c.shown);
    if (c.name == nullptr)
      EXPECT_EQ(name, nullptr);
    else
      EXPECT_STREQ(name, c.name);
    EXPECT_EQ(std::string(scan.ScanPosition), c.rest);
  }
}

TEST_F(ScannerTest, SkipDeclarationHonoursCommentsOnly) {
  struct Case {
    const char* text;
    const char* rest;
  };
  const Case cases[] = {
      {"<!-- a > b -->x", "x"},
      {"<!ENTITY x \"a>b\">y", "b\">y"},
      {"<!---->x", "x"},
      {"<!--->x-->y", "y"},  // "---" then '>' closes nothing
      {"<!-- a -- b -- c -->z", "z"},
      {"<!-- a -- > b", " b"},
      {"<!-- never closed > x", ""},
      {"<!DOCTYPE x>rest", "rest"},
      {"<!--", ""},
      {"<!-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    scanner::SkipDeclaration(c.text);
    EXPECT_STREQ(scan.ScanPosition, c.rest);
  }
}

TEST_F(ScannerTest, SkipCommentStartsBehindTheBodysFirstCharacter) {
  struct Case {
    const char* text;
    int behind;  // offset of the result
  };
  const Case cases[] = {{"----x", 4}, {"-- a --x", 7}, {"---x", 4}, {"--", 2}, {"--x", 3},
                        {"--x-", 4},  {"-----", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* before = scan.ScanPosition;
    EXPECT_EQ(scanner::SkipComment(c.text), c.text + c.behind);
    EXPECT_EQ(scan.ScanPosition, before);
  }
}

TEST_F(ScannerTest, SkipMarkupDispatchesByKind) {
  const char text[] = "<!x><?P Q=1></E><S T=2>";
  Outcome o = Run([&] {
    const char* p = text;
    while ((p = scanner::FindMarkup(p)) != nullptr) {
      scanner::SkipMarkup(p, scan.FoundMarkupKind);
      p = scan.ScanPosition;
    }
  });
  EXPECT_TRUE(o.shown.empty());
  EXPECT_STREQ(scan.InstructionTable.name, "P");
  EXPECT_STREQ(scan.EndTagBuffer, "E");
  EXPECT_STREQ(scanner::FindAttribute("T", &scan.AttributeTable), "2");
  EXPECT_EQ(*scan.ScanPosition, '\0');
}

// ---- texts at the end of their memory ----

class ScannerAtMemoryEnd : public ScannerTest {
 protected:
  std::string WalkRecord(const char* text);
};

// What a walk over text reads, item by item, as text: kinds, places,
// tables, names and values, and the boxes shown.
std::string ScannerAtMemoryEnd::WalkRecord(const char* text) {
  std::string record;
  auto at = [&](const char* p) { return p == nullptr ? std::string("-") : std::to_string(p - text); };
  Outcome o = Run([&] {
    scanner::ResetState();
    scan.ScanPosition = text;
    while (scanner::FindMarkup(scan.ScanPosition) != nullptr) {
      const char* p = scan.ScanPosition;
      record += std::to_string(scan.FoundMarkupKind) + "@" + at(p) + " ";
      switch (scan.FoundMarkupKind) {
        case scanner::MarkupStartTag: {
          const scanner::Table* t = scanner::ReadStartTag(p);
          record += t->name;
          for (const auto& [name, value] : EntriesOf(*t)) record += " " + name + "=" + value;
          break;
        }
        case scanner::MarkupInstruction: {
          const scanner::Table* t = scanner::ReadInstruction(p);
          record += t->name;
          for (const auto& [name, value] : EntriesOf(*t)) record += " " + name + "=" + value;
          break;
        }
        case scanner::MarkupEndTag: {
          const char* name = scanner::ReadEndTag(p);
          record += name != nullptr ? name : "(none)";
          break;
        }
        default: scanner::SkipDeclaration(p); break;
      }
      record += " ->" + at(scan.ScanPosition) + "\n";
    }
    scan.ScanPosition = text;
    while (const scanner::Table* t = scanner::FindStartTag(scan.ScanPosition, "frame")) {
      const char* label = scanner::FindAttribute("label", t);
      record += "FRAME@" + at(scan.LastTagStart) + " " + (label != nullptr ? label : "-") + "\n";
    }
  });
  for (const std::string& box : o.shown) record += "box " + box + "\n";
  if (o.exited) record += "exit\n";
  return record;
}

// Names, values and runs are read many bytes at a time where that stays
// within the text's page. A text whose NUL is the last byte before memory
// that cannot be read must be read exactly as the same text anywhere else,
// wherever its items fall against the end.
TEST_F(ScannerAtMemoryEnd, ATextEndingWhereItsMemoryEndsReadsAsAnywhereElse) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* area = ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  char* const guard = static_cast<char*>(area) + page;
  ASSERT_EQ(::mprotect(guard, static_cast<std::size_t>(page), PROT_NONE), 0);

  const std::string long20 = Letters(20), long40 = Letters(40);
  const std::vector<std::string> texts = {
      "<FRAME LABEL=\"Intro\" NEXT=\"a-much-longer-label.2\">x</FRAME>\n<P>",
      "<frame label=" + long20 + " " + long20 + "='" + long40 + "'>",
      "<HOTSPOT>load-F10003</HOTSPOT>\n</" + long20 + ">\n<" + long40.substr(0, 30) + ">",
      "<TAG A='Joe's pad' B=\"tab\there\r\nnext\" C=\"" + long40 + long40 + "\">",
      "<!-- a > b --><!ENTITY x \"a>b\"><?SET MARKUPST='{'>{X Y=z>{/X>",
      "text <1A> < TAG> and <",
      "</FRAME   anything>",
  };
  for (const std::string& text : texts) {
    const std::string expected = WalkRecord(std::string(text).c_str());
    // The NUL just before the guard page, then further and further back.
    for (std::size_t slack = 0; slack <= 40; ++slack) {
      SCOPED_TRACE(text + " / " + std::to_string(slack) + " bytes behind the NUL");
      char* const place = guard - slack - text.size() - 1;
      std::memset(guard - page, 'x', static_cast<std::size_t>(page));
      std::memcpy(place, text.c_str(), text.size() + 1);
      EXPECT_EQ(WalkRecord(place), expected);
    }
  }
  ::munmap(area, static_cast<std::size_t>(2 * page));
}

}  // namespace
