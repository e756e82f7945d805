// The character classes of IDE markup and the upper-case fold, as tables
// indexed by the byte taken unsigned. Bytes 0x80 to 0xFF are in no class
// and fold to themselves.
#pragma once
#include <array>

namespace scanner::detail {

enum : unsigned char { ClassBlank = 1, ClassLetter = 2, ClassDigit = 4, ClassName = 8 };

inline constexpr std::array<unsigned char, 256> CharClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0x09; c <= 0x0D; ++c) t[c] = ClassBlank;
  t[' '] = ClassBlank;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = ClassLetter | ClassName;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = ClassLetter | ClassName;
  for (int c = '0'; c <= '9'; ++c) t[c] = ClassDigit | ClassName;
  t['.'] = ClassName;
  t['-'] = ClassName;
  return t;
}();

inline bool IsBlank(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassBlank; }
inline bool IsLetter(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassLetter; }
inline bool IsName(char c) { return CharClass[static_cast<unsigned char>(c)] & ClassName; }

inline char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether stored (already upper case) equals wanted folded to upper case.
inline bool EqualsFolded(const char* stored, const char* wanted) {
  for (;; ++stored, ++wanted) {
    const char w = FoldUpper(*wanted);
    if (*stored != w) return false;
    if (w == '\0') return true;
  }
}

}  // namespace scanner::detail
