#pragma once
// Line-by-line reading of a text file into a fixed buffer. A line longer than
// the buffer holds is read as several lines, and each of them is counted.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace frmnote {

inline constexpr std::size_t kLineBufferSize = 2048;

struct LineReader {
  std::FILE* file = nullptr;   // not owned
  std::int64_t lineNumber = 0;  // number of the line in `text`, counted from 1
  std::size_t length = 0;       // bytes of the line in `text`, line feed included
  std::size_t cursor = 0;       // the position in `text` that the parser stands on
  bool readFailed = false;      // the file could not be read (not just its end)
  char text[kLineBufferSize];
};

// Reads the next line into reader.text: bytes up to and including the first
// line feed, but never more than kLineBufferSize - 1 of them. NUL bytes are
// ordinary bytes. Counts the line and puts the cursor at its start. Returns
// false at the end of the file or when reading fails (readFailed tells which);
// `length` is then 0 and `lineNumber` stays the number of the last line.
bool ReadLine(LineReader& reader);

// Position of `pattern` (upper-case letters and other characters) in the
// upper-case form of text[0, length), where only a to z change; or `npos`.
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t FindUpperCase(const char* text, std::size_t length, const char* pattern);

}  // namespace frmnote
