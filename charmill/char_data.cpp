#include "charmill/char_data.h"

#include <algorithm>
#include <cstring>

namespace charmill {
namespace {

constexpr std::size_t kValueColumn = 8;  // the ninth character

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number as the C library's atoi reads it: leading blanks, a sign,
// digits up to the first non-digit; 0 without digits. The text is at most
// three characters long, so the result always fits.
int ReadDecimal(const char* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

}  // namespace

CharData ParseEntity(const char* piece, std::size_t length) {
  CharData record{};
  std::size_t cut = 0;
  while (cut < length && !IsBlank(piece[cut])) ++cut;
  std::memcpy(record.EntName, piece, std::min(cut, kNameSize));
  std::size_t end = cut >= kValueColumn ? cut : length;
  if (end > kValueColumn) {
    record.EntValue =
        static_cast<std::int16_t>(ReadDecimal(piece + kValueColumn, end - kValueColumn));
  }
  return record;
}

CharData HeaderRecord(std::int16_t count) {
  CharData record{};
  std::memcpy(record.EntName, "ENTDATA", 7);
  record.EntValue = count;
  return record;
}

void EncodeRecord(const CharData& record, unsigned char (&bytes)[kRecordSize]) {
  std::memcpy(bytes, record.EntName, kNameSize);
  auto value = static_cast<std::uint16_t>(record.EntValue);
  bytes[8] = static_cast<unsigned char>(value & 0xFF);
  bytes[9] = static_cast<unsigned char>(value >> 8);
}

}  // namespace charmill
