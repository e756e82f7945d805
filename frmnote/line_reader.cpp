#include "frmnote/line_reader.h"

#include <cstring>

namespace frmnote {

bool ReadLine(LineReader& reader) {
  reader.length = 0;
  reader.cursor = 0;
  std::size_t n = 0;
  while (n < kLineBufferSize - 1) {
    int c = std::getc(reader.file);
    if (c == EOF) break;
    reader.text[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) {
    if (std::ferror(reader.file)) reader.readFailed = true;
    return false;
  }
  reader.length = n;
  ++reader.lineNumber;
  return true;
}

static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::size_t FindUpperCase(const char* text, std::size_t length, const char* pattern) {
  std::size_t patternLength = std::strlen(pattern);
  if (patternLength > length) return npos;
  for (std::size_t at = 0; at + patternLength <= length; ++at) {
    std::size_t i = 0;
    while (i < patternLength && UpperAscii(text[at + i]) == pattern[i]) ++i;
    if (i == patternLength) return at;
  }
  return npos;
}

}  // namespace frmnote
