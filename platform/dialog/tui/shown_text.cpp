#include "platform/dialog/tui/shown_text.h"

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

// Wraps one line at blanks; the blanks where it breaks are dropped.
void Wrap(const std::wstring& line, std::size_t width, std::vector<std::wstring>& out) {
  std::size_t start = 0;
  while (line.size() - start > width) {
    std::size_t cut = line.rfind(L' ', start + width);
    std::size_t next;
    if (cut == std::wstring::npos || cut <= start) {
      cut = start + width;  // one word longer than the box: cut it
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

}  // namespace

ShownString Decode(const std::string& bytes) {
  ShownString s;
  s.text.reserve(bytes.size());
  s.byteStart.reserve(bytes.size() + 1);
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t n = Utf8Sequence(bytes, i, &c);
    if (n == 0) {
      c = static_cast<unsigned char>(bytes[i]);
      n = 1;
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
  if (text.size() <= width) return text;
  if (width <= 2) return std::wstring(width, L'.');  // no room for more than the mark
  return L".." + text.substr(text.size() - (width - 2));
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
