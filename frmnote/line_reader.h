#pragma once
// Line-by-line reading of a text file in pieces of at most
// kLineBufferSize - 1 bytes. A line longer than that is read as several
// lines, and each of them is counted. The file is read in large blocks and
// the lines are handed out in place: reading a character at a time cost more
// than everything else the program does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace frmnote {

inline constexpr std::size_t kLineBufferSize = 2048;
// What one read asks of the file. Any size of at least kLineBufferSize
// gives the same lines.
inline constexpr std::size_t kReadBlockSize = 128 * 1024;

struct LineReader {
  // What is read: the descriptor when there is one (read through win::sys),
  // otherwise the stream. Neither is owned.
  int fd = -1;
  std::FILE* file = nullptr;
  std::int64_t lineNumber = 0;  // number of the line in `text`, counted from 1
  std::size_t length = 0;       // bytes of the line in `text`, line feed included
  std::size_t cursor = 0;       // the position in `text` that the parser stands on
  bool readFailed = false;      // the file could not be read (not just its end)
  const char* text = nullptr;   // the line; valid until the next ReadLine

  // The bytes read from `file` and not yet handed out are block[next, filled).
  std::unique_ptr<char[]> block;
  std::size_t next = 0;
  std::size_t filled = 0;
  bool ended = false;  // the file has given its last byte, or failed
};

// Reads the next line: bytes up to and including the first line feed, but
// never more than kLineBufferSize - 1 of them; `text` points at it. NUL bytes
// are ordinary bytes. Counts the line and puts the cursor at its start.
// Returns false at the end of the file or when reading fails; `length` is
// then 0 and `lineNumber` stays the number of the last line. A failure sets
// readFailed as soon as it is met (also when no memory for the block could be
// had); the lines read before it are still handed out, so a caller that
// stops at the flag stops no later than one that waits for the false.
bool ReadLine(LineReader& reader);

// Position of `pattern` (upper-case letters and other characters) in the
// upper-case form of text[0, length), where only a to z change; or `npos`.
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t FindUpperCase(const char* text, std::size_t length, const char* pattern);

}  // namespace frmnote
