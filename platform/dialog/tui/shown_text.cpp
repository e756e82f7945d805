#include "platform/dialog/tui/shown_text.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

namespace win::tui {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at bytes[i] and its character, or 0
// when the bytes there are no valid sequence (overlong forms and
// surrogates included).
std::size_t Utf8Sequence(const std::string& bytes, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  std::size_t n;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > bytes.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (!IsContinuation(b)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return n;
}

wchar_t Visible(char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return kStandIn;
  return static_cast<wchar_t>(c);
}

void AppendUtf8(std::string& out, wchar_t wc) {
  const auto c = static_cast<char32_t>(wc);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The number of characters from `start` that fill at most `width` cells;
// at least one, so that a character wider than the room still moves on.
std::size_t CharsInCells(const std::wstring& text, std::size_t start, std::size_t width) {
  std::size_t used = 0;
  std::size_t k = start;
  while (k < text.size() && used + Cells(text[k]) <= width) used += Cells(text[k++]);
  if (k == start && k < text.size()) ++k;
  return k - start;
}

// Wraps one line at blanks; the blanks where it breaks are dropped.
void Wrap(const std::wstring& line, std::size_t width, std::vector<std::wstring>& out) {
  std::size_t start = 0;
  while (Cells(line.substr(start)) > width) {
    const std::size_t fit = CharsInCells(line, start, width);
    // A blank just after what fits is a break too.
    std::size_t cut = line.rfind(L' ', start + fit);
    std::size_t next;
    if (cut == std::wstring::npos || cut <= start) {
      cut = start + fit;  // one word longer than the box: cut it
      next = cut;
    } else {
      next = cut;
      while (next < line.size() && line[next] == L' ') ++next;
      while (cut > start && line[cut - 1] == L' ') --cut;
    }
    out.push_back(line.substr(start, cut - start));
    start = next;
  }
  out.push_back(line.substr(start));
}

// The length of the start of a sequence that the end of the text cut off:
// a lead byte and only continuation bytes up to the end, fewer than the
// lead asks for. 0 when the bytes at i are not that.
std::size_t CutSequenceAtEnd(const std::string& bytes, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  std::size_t n;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    n = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    n = 4;
  else
    return 0;
  const std::size_t rest = bytes.size() - i;
  if (rest >= n) return 0;
  for (std::size_t k = 1; k < rest; ++k)
    if (!IsContinuation(static_cast<unsigned char>(bytes[i + k]))) return 0;
  return rest;
}

// The continuation bytes a text starts with when its start cut a sequence
// in two (at most three).
std::size_t CutSequenceAtStart(const std::string& bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && n < 3 && IsContinuation(static_cast<unsigned char>(bytes[n]))) ++n;
  return n;
}

}  // namespace

std::size_t Cells(wchar_t c) {
  // The character tables of a UTF-8 locale, made once; the program's own
  // locale is left as it is.
  static const locale_t utf8 = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0))
      l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  if (c >= 0x20 && c < 0x7F) return 1;
  if (utf8 == static_cast<locale_t>(0)) return 1;
  const locale_t previous = uselocale(utf8);
  const int w = wcwidth(c);
  uselocale(previous);
  return w < 0 ? 1 : static_cast<std::size_t>(w);
}

std::size_t Cells(const std::wstring& text) {
  std::size_t n = 0;
  for (wchar_t c : text) n += Cells(c);
  return n;
}

std::wstring CutToCells(const std::wstring& text, std::size_t width) {
  std::size_t used = 0;
  std::size_t k = 0;
  while (k < text.size() && used + Cells(text[k]) <= width) used += Cells(text[k++]);
  // Marks that combine with the last character kept go with it.
  while (k < text.size() && Cells(text[k]) == 0) ++k;
  return text.substr(0, k);
}

std::wstring FitCells(const std::wstring& text, std::size_t width) {
  std::wstring out = CutToCells(text, width);
  out.append(width - Cells(out), L' ');
  return out;
}

ShownString Decode(const std::string& bytes) {
  ShownString s;
  s.text.reserve(bytes.size());
  s.byteStart.reserve(bytes.size() + 1);
  const std::size_t cutStart = CutSequenceAtStart(bytes);
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t n = i == 0 ? cutStart : 0;
    if (n != 0) {
      c = kStandIn;
    } else if ((n = Utf8Sequence(bytes, i, &c)) == 0) {
      n = CutSequenceAtEnd(bytes, i);
      if (n != 0) {
        c = kStandIn;
      } else {
        c = static_cast<unsigned char>(bytes[i]);
        n = 1;
      }
    }
    s.byteStart.push_back(i);
    s.text += Visible(c);
    i += n;
  }
  s.byteStart.push_back(bytes.size());
  return s;
}

std::string Encode(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) AppendUtf8(out, wc);
  return out;
}

std::string EncodeEdit(const std::string& original, const ShownString& shown,
                       const std::wstring& edited) {
  const std::wstring& before = shown.text;
  std::size_t prefix = 0;
  const std::size_t common = std::min(before.size(), edited.size());
  while (prefix < common && before[prefix] == edited[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < common - prefix &&
         before[before.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
    ++suffix;

  std::string out = original.substr(0, shown.byteStart[prefix]);
  out += Encode(edited.substr(prefix, edited.size() - prefix - suffix));
  out += original.substr(shown.byteStart[before.size() - suffix]);
  return out;
}

std::wstring FitTail(const std::wstring& text, std::size_t width) {
  if (Cells(text) <= width) return text;
  if (width <= 2) return std::wstring(width, L'.');  // no room for more than the mark
  std::size_t used = 0;
  std::size_t k = text.size();
  while (k > 0 && used + Cells(text[k - 1]) <= width - 2) used += Cells(text[--k]);
  // A mark without the character it combines with shows nothing it means.
  while (k < text.size() && Cells(text[k]) == 0) ++k;
  return L".." + text.substr(k);
}

std::vector<std::wstring> BoxLines(const std::string& text, std::size_t width) {
  if (width == 0) width = 1;
  std::vector<std::wstring> lines;
  std::wstring line;
  // Decode shows CR, LF and tabs as stand-ins; they are read from the bytes.
  const ShownString s = Decode(text);
  const std::wstring& shown = s.text;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const char byte = text[s.byteStart[k]];
    const bool single = s.byteStart[k + 1] - s.byteStart[k] == 1;
    if (single && (byte == '\r' || byte == '\n')) {
      Wrap(line, width, lines);
      line.clear();
      if (byte == '\r' && k + 1 < shown.size() && text[s.byteStart[k + 1]] == '\n') ++k;
      continue;
    }
    line += single && byte == '\t' ? L' ' : shown[k];
  }
  Wrap(line, width, lines);
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace win::tui
