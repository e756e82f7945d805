// The `&` marks of control texts: "E&xit" shows as "Exit" with the x as
// its mnemonic, "&&" stands for one `&`.
#pragma once
#include <cstddef>
#include <string>

namespace win::tui {

// The mnemonic of a text, folded to upper case; 0 when it has none. Only
// letters and digits serve, as they are what Alt and a key can type.
char MnemonicKey(const char* text);

// The text as shown: marks dropped, "&&" as `&`.
std::string ShownText(const char* text);

// Index in ShownText of the mnemonic character; npos when there is none.
std::size_t MnemonicIndex(const char* text);

}  // namespace win::tui
