// Control texts are bytes; the terminal shows characters. A valid UTF-8
// sequence becomes its character, any other byte the Latin-1 character of
// its value, and control characters a visible stand-in, so that no text
// can send the terminal a command and every text can be shown. A text
// that was cut out of a longer one (a domain-list line read in 67-byte
// pieces) may end inside a sequence or start inside one: those bytes show
// as one stand-in, never as characters they were not.
//
// The terminal gives a character one cell, two (East Asian wide ones) or
// none (combining marks): every text is measured and cut in cells, never
// inside a character.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace win::tui {

// What the terminal shows for a text, with the bytes behind each character.
struct ShownString {
  std::wstring text;
  std::vector<std::size_t> byteStart;  // one per character, then the end
};

// Shows control characters as this.
constexpr wchar_t kStandIn = L'\uFFFD';

ShownString Decode(const std::string& bytes);

// UTF-8 for the characters a user typed.
std::string Encode(const std::wstring& text);

// The bytes of `edited`, a changed copy of `shown` (decoded from
// `original`): the characters before and after the change keep the bytes
// they came from, so editing one end of a name never rewrites bytes the
// user did not touch; what changed is written in UTF-8.
std::string EncodeEdit(const std::string& original, const ShownString& shown,
                       const std::wstring& edited);

// The cells a character takes on the terminal (wcwidth's answer in a
// UTF-8 locale, whatever locale the program runs in); 1 for characters
// it does not know.
std::size_t Cells(wchar_t c);
std::size_t Cells(const std::wstring& text);

// The longest start of `text` that takes at most `width` cells.
std::wstring CutToCells(const std::wstring& text, std::size_t width);

// `text` cut to `width` cells and filled with blanks to exactly that many.
std::wstring FitCells(const std::wstring& text, std::size_t width);

// What `width` cells show of a text: the text when it fits, else ".." and
// its end, for the end of a file name, and of a number, says the most;
// the ".." shows that something was left out. At most `width` cells; one
// fewer when a wide character would not fit whole.
std::wstring FitTail(const std::wstring& text, std::size_t width);

// Lines of a message box text: CR LF, CR and LF break lines, tabs become
// blanks, trailing empty lines are dropped, and a line wider than `width`
// cells is wrapped at blanks (or cut between characters where it has
// none).
std::vector<std::wstring> BoxLines(const std::string& text, std::size_t width);

}  // namespace win::tui
