// The character classes of IDE markup and the upper-case fold (the support
// routines' case rule), as tables indexed by the byte taken unsigned. Bytes
// 0x80 to 0xFF are in no class and fold to themselves.
#pragma once
#include <array>
#include <cstddef>

#include "verifier/scanner/scanner.h"
#include "verifier/support/support.h"

namespace scanner::detail {

enum : unsigned char {
  ClassBlank = 1,
  ClassLetter = 2,
  ClassDigit = 4,
  ClassName = 8,
  ClassQuoted = 16,  // a byte a quoted value must decide on: NUL, tab, LF, CR and the quotes
};

// Unsigned indices throughout: the tables build clean under -Wsign-conversion.
inline constexpr std::array<unsigned char, 256> CharClass = [] {
  std::array<unsigned char, 256> t{};
  for (std::size_t c = 0x09; c <= 0x0D; ++c) t[c] = ClassBlank;
  t[' '] = ClassBlank;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) t[c] = ClassLetter | ClassName;
  for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = ClassLetter | ClassName;
  for (std::size_t c = '0'; c <= '9'; ++c) t[c] = ClassDigit | ClassName;
  t['.'] = ClassName;
  t['-'] = ClassName;
  constexpr unsigned char quoted[] = {'\0', '\t', '\n', '\r', '"', '\''};
  for (const unsigned char c : quoted) t[c] |= ClassQuoted;
  return t;
}();

inline constexpr std::array<char, 256> UpperCase = [] {
  std::array<char, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c)
    t[c] = app::UpperAscii(static_cast<char>(c));
  return t;
}();

inline bool IsBlank(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassBlank; }
inline bool IsLetter(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassLetter; }
inline bool IsName(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassName; }
inline bool IsQuotedSpecial(char c) {
  return CharClass[static_cast<unsigned char>(c)] & ClassQuoted;
}

inline char FoldUpper(char c) { return UpperCase[static_cast<unsigned char>(c)]; }

// The first non-blank place at or after p; ScanPosition is the caller's.
inline const char* SkipBlanksFrom(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Folds wanted into out, which has NameLimit + 2 bytes: NameLimit + 1 of
// its characters and a NUL. Names stored by the scanner have at most
// NameLimit characters, so for comparing with them the cut folded name
// decides as the whole one would.
inline void FoldWanted(const char* wanted, char* out) {
  int n = 0;
  while (n <= NameLimit && wanted[n] != '\0') {
    out[n] = FoldUpper(wanted[n]);
    ++n;
  }
  out[n] = '\0';
}

// Whether two names are the same bytes; names are short, and a loop beats
// the call.
inline bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace scanner::detail
