// The `&` marks of control texts: "E&xit" shows as "Exit" with the x as
// its mnemonic, "&&" stands for one `&`.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace win::tui {

// The mnemonic of a text, folded to upper case; 0 when it has none. Only
// letters and digits serve, as they are what Alt and a key can type.
char MnemonicKey(const char* text);

// The text as shown: marks dropped, "&&" as `&`.
std::string ShownText(const char* text);

// Index in ShownText of the mnemonic character; npos when there is none.
std::size_t MnemonicIndex(const char* text);

// A caption as the screen shows it: its lines (CR LF, CR and LF break
// them) and where its mnemonic character lies in them.
struct ShownCaption {
  std::vector<std::wstring> lines{std::wstring()};
  std::size_t mnemonicLine = 0;
  std::size_t mnemonicColumn = std::wstring::npos;
};
ShownCaption CaptionLines(const char* text);

}  // namespace win::tui
