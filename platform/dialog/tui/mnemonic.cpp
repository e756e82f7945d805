#include "platform/dialog/tui/mnemonic.h"

#include "platform/dialog/tui/shown_text.h"

namespace win::tui {
namespace {

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct Parsed {
  std::string shown;
  std::size_t index = std::string::npos;  // of the first marked character
};

// Windows takes the first single `&` as the mark; later ones only vanish.
Parsed Parse(const char* text) {
  Parsed p;
  if (text == nullptr) return p;
  for (const char* s = text; *s != '\0'; ++s) {
    if (*s != '&') {
      p.shown += *s;
      continue;
    }
    if (s[1] == '&') {
      p.shown += '&';
      ++s;
      continue;
    }
    if (s[1] == '\0') break;
    if (p.index == std::string::npos) p.index = p.shown.size();
  }
  return p;
}

}  // namespace

char MnemonicKey(const char* text) {
  const Parsed p = Parse(text);
  if (p.index == std::string::npos) return 0;
  const char c = p.shown[p.index];
  if (!IsKeyCharacter(c)) return 0;
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ShownText(const char* text) { return Parse(text).shown; }

std::size_t MnemonicIndex(const char* text) { return Parse(text).index; }

ShownCaption CaptionLines(const char* text) {
  ShownCaption c;
  const Parsed p = Parse(text);
  // Decode shows line ends as stand-ins; the bytes say which they were.
  const ShownString s = Decode(p.shown);
  for (std::size_t k = 0; k < s.text.size(); ++k) {
    const std::size_t at = s.byteStart[k];
    const char b = p.shown[at];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && k + 1 < s.text.size() && p.shown[s.byteStart[k + 1]] == '\n') ++k;
      c.lines.emplace_back();
      continue;
    }
    if (at == p.index) {
      c.mnemonicLine = c.lines.size() - 1;
      c.mnemonicColumn = c.lines.back().size();
    }
    c.lines.back() += s.text[k];
  }
  return c;
}

}  // namespace win::tui
