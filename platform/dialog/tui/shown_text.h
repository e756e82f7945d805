// Control texts are bytes; the terminal shows characters. A valid UTF-8
// sequence becomes its character, any other byte the Latin-1 character of
// its value, and control characters a visible stand-in, so that no text
// can send the terminal a command and every text can be shown.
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

// What `width` cells show of a text: the text when it fits, else ".." and
// its end, for the end of a file name, and of a number, says the most;
// the ".." shows that something was left out.
std::wstring FitTail(const std::wstring& text, std::size_t width);

// Lines of a message box text: CR LF, CR and LF break lines, tabs become
// blanks, trailing empty lines are dropped, and a line wider than `width`
// is wrapped at blanks (or cut where it has none).
std::vector<std::wstring> BoxLines(const std::string& text, std::size_t width);

}  // namespace win::tui
