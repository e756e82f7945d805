#include "verifier/lsp/text_positions.h"

#include <algorithm>
#include <cstring>

namespace lsp {

void DecodeStep(const unsigned char* p, std::size_t room, std::size_t* bytes, unsigned* units) {
  *bytes = 1;
  *units = 1;
  const unsigned char lead = p[0];
  std::size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4;
  if (n == 0 || n > room) return;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return;
  // Overlong and surrogate forms are not characters.
  if (n == 3 && ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] >= 0xA0))) return;
  if (n == 4 && ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] >= 0x90))) return;
  *bytes = n;
  *units = n == 4 ? 2 : 1;
}

TextPositions::TextPositions(std::string_view text) : text_(text) {
  const char* data = text.data();
  const char* end = data + text.size();
  for (const char* p = data; p < end;) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    p = static_cast<const char*>(lf) + 1;
    starts_.push_back(static_cast<std::uint32_t>(p - data));
  }
}

Position TextPositions::At(std::uint32_t offset) const {
  if (offset > text_.size()) offset = static_cast<std::uint32_t>(text_.size());
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(it - starts_.begin()) - 1;
  Position position;
  position.line = static_cast<std::uint32_t>(line);
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data()) + starts_[line];
  const auto* stop = reinterpret_cast<const unsigned char*>(text_.data()) + offset;
  const auto* end = reinterpret_cast<const unsigned char*>(text_.data()) + text_.size();
  while (p < stop) {
    std::size_t bytes;
    unsigned units;
    DecodeStep(p, static_cast<std::size_t>(end - p), &bytes, &units);
    if (p + bytes > stop) break;
    p += bytes;
    position.character += units;
  }
  return position;
}

std::uint32_t TextPositions::Offset(Position position) const {
  if (position.line >= starts_.size()) return static_cast<std::uint32_t>(text_.size());
  const std::uint32_t start = starts_[position.line];
  std::uint32_t lineEnd = position.line + 1 < starts_.size()
                              ? starts_[position.line + 1] - 1
                              : static_cast<std::uint32_t>(text_.size());
  if (lineEnd > start && text_[lineEnd - 1] == '\r' && lineEnd != text_.size()) --lineEnd;
  const auto* base = reinterpret_cast<const unsigned char*>(text_.data());
  std::uint32_t at = start;
  std::uint32_t units = 0;
  while (at < lineEnd && units < position.character) {
    std::size_t bytes;
    unsigned n;
    DecodeStep(base + at, text_.size() - at, &bytes, &n);
    if (units + n > position.character) break;  // inside a surrogate pair
    at += static_cast<std::uint32_t>(bytes);
    units += n;
  }
  return at;
}

}  // namespace lsp
