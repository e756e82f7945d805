#include "platform/dialog/tui/shown_text.h"

#include <gtest/gtest.h>

namespace win::tui {
namespace {

TEST(ShownTextTest, DecodesUtf8AndShowsOtherBytesAsThemselves) {
  struct Case {
    std::string bytes;
    std::wstring shown;
  };
  const Case cases[] = {
      {"plain.ide", L"plain.ide"},
      {"caf\xC3\xA9.ide", L"caf\u00E9.ide"},    // UTF-8
      {"caf\xE9.ide", L"caf\u00E9.ide"},        // Latin-1
      {"\xE2\x82\xAC", L"\u20AC"},              // three bytes
      {"\xC0\xAF", L"\u00C0\u00AF"},            // overlong: two bytes
      {"\xED\xA0\x80", L"\u00ED\u00A0\uFFFD"},  // a surrogate is no character
      {"bell\x07"
       "esc\x1B[2J",
       L"bell\uFFFDesc\uFFFD[2J"},  // nothing reaches the terminal
      // A piece cut out of a longer text, inside a character: the cut
      // bytes are one stand-in at either end, not characters of their own.
      {"caf\xC3", L"caf\uFFFD"},
      {"\xA9t\xC3\xA9", L"\uFFFDt\u00E9"},
      {"\xE6\x97", L"\uFFFD"},
      {"\xC3.ide", L"\u00C3.ide"},  // not at the end: a Latin-1 byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const ShownString s = Decode(c.bytes);
    EXPECT_EQ(s.text, c.shown);
    ASSERT_EQ(s.byteStart.size(), s.text.size() + 1);
    EXPECT_EQ(s.byteStart.back(), c.bytes.size());
  }
}

TEST(ShownTextTest, EditingKeepsTheBytesTheUserDidNotTouch) {
  const std::string original = "dir\xE9/old.ide";  // a Latin-1 byte inside
  const ShownString shown = Decode(original);
  struct Case {
    std::wstring edited;
    std::string bytes;
  };
  const Case cases[] = {
      {L"dir\u00E9/old.ide", original},                         // unchanged
      {L"dir\u00E9/new.ide", "dir\xE9/new.ide"},                // changed after it
      {L"Xdir\u00E9/old.ide", "Xdir\xE9/old.ide"},              // typed before it
      {L"dir\u00E9/old.ide\u00FC", "dir\xE9/old.ide\xC3\xBC"},  // new text is UTF-8
      {L"dir/old.ide", "dir/old.ide"},                          // deleted
      {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeEdit(original, shown, c.edited), c.bytes);
  EXPECT_EQ(Encode(L"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC");
}

TEST(ShownTextTest, TextsAreMeasuredAndCutInCells) {
  EXPECT_EQ(Cells(L"plain"), 5u);
  EXPECT_EQ(Cells(L"\u00E9t\u00E9"), 3u);
  EXPECT_EQ(Cells(L"\u65E5\u672C"), 4u) << "East Asian wide characters take two cells";
  EXPECT_EQ(Cells(L"e\u0301"), 1u) << "a combining mark takes none";
  EXPECT_EQ(Cells(kStandIn), 1u);

  const std::wstring name = L"rapport_\u00E9t\u00E9_\u65E5\u672C.lnk";  // 20 cells
  struct Case {
    std::size_t width;
    std::wstring cut, fitted, tail;
  };
  const Case cases[] = {
      {30, name, name + L"          ", name},
      {20, name, name, name},
      {17, L"rapport_\u00E9t\u00E9_\u65E5\u672C.", L"rapport_\u00E9t\u00E9_\u65E5\u672C.",
       L"..rt_\u00E9t\u00E9_\u65E5\u672C.lnk"},
      // Half a wide character does not fit: a blank takes its cell.
      {13, L"rapport_\u00E9t\u00E9_", L"rapport_\u00E9t\u00E9_ ",
       L"..t\u00E9_\u65E5\u672C.lnk"},
      {7, L"rapport", L"rapport", L"...lnk"},
      {0, L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(CutToCells(name, c.width), c.cut);
    EXPECT_EQ(FitCells(name, c.width), c.fitted);
    EXPECT_EQ(Cells(FitCells(name, c.width)), c.width);
    EXPECT_EQ(FitTail(name, c.width), c.tail);
    EXPECT_LE(Cells(FitTail(name, c.width)), c.width);
  }
  EXPECT_EQ(CutToCells(L"ae\u0301b", 2), L"ae\u0301") << "a mark stays with its character";
}

TEST(ShownTextTest, TooLongTextsShowTheirEndAfterTwoDots) {
  EXPECT_EQ(FitTail(L"/docs/manual.ide", 20), L"/docs/manual.ide");
  EXPECT_EQ(FitTail(L"/docs/manual.ide", 12), L"..manual.ide");
  EXPECT_EQ(FitTail(L"123456", 5), L"..456") << "a number is never shown as a smaller one";
  EXPECT_EQ(FitTail(L"123456", 2), L"..");
  EXPECT_EQ(FitTail(L"abc", 0), L"");
}

TEST(ShownTextTest, BoxLinesBreakAtEveryKindOfLineEndAndWrapLongLines) {
  EXPECT_EQ(BoxLines("one\r\ntwo\rthree\nfour", 40),
            (std::vector<std::wstring>{L"one", L"two", L"three", L"four"}));
  EXPECT_EQ(BoxLines("done\r\n\r\n", 40), (std::vector<std::wstring>{L"done"}));
  EXPECT_EQ(BoxLines("a\n\nb", 40), (std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(BoxLines("tab\there", 40), (std::vector<std::wstring>{L"tab here"}));
  EXPECT_EQ(BoxLines("", 40), (std::vector<std::wstring>{L""}));
  // Wrapping drops the blanks at the break, keeps those inside a line.
  EXPECT_EQ(BoxLines("the quick  brown fox", 10),
            (std::vector<std::wstring>{L"the quick", L"brown fox"}));
  EXPECT_EQ(BoxLines("abcdefghijkl", 5), (std::vector<std::wstring>{L"abcde", L"fghij", L"kl"}));
  for (const std::wstring& line : BoxLines(std::string(300, 'x') + " end", 60))
    EXPECT_LE(line.size(), 60u);
  // Wide characters wrap by the cells they take.
  EXPECT_EQ(BoxLines("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE6\x97\xA5\xE6\x9C\xAC", 6),
            (std::vector<std::wstring>{L"\u65E5\u672C\u8A9E", L"\u65E5\u672C"}));
  EXPECT_EQ(BoxLines("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5),
            (std::vector<std::wstring>{L"\u65E5\u672C", L"\u8A9E"}));
}

}  // namespace
}  // namespace win::tui
