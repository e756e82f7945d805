// Text for formats that hold Unicode (JSON, SVG, HTML): the documents are
// bytes in the authoring product's 8-bit code page.
#pragma once
#include <string>

namespace app {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text);

// Text that is not UTF-8 is taken as Latin-1, so that the same bytes always
// give the same characters: a key read back compares equal to the key of the
// same verdict.
std::string AsUnicode(const std::string& bytes);

}  // namespace app
