#include "frmnote/line_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/sys.h"

namespace frmnote {
namespace {

constexpr std::size_t kLongestLine = kLineBufferSize - 1;

// Tops the block up until it holds a whole longest line or the file ends.
// The bytes not yet handed out move to the block's start first, so the line
// handed out last is no longer valid.
void Refill(LineReader& reader) {
  if (!reader.block) {
    reader.block.reset(new (std::nothrow) char[kReadBlockSize]);
    if (!reader.block) {
      reader.readFailed = true;
      reader.ended = true;
      return;
    }
  }
  char* block = reader.block.get();
  const std::size_t kept = reader.filled - reader.next;
  if (kept > 0 && reader.next > 0) std::memmove(block, block + reader.next, kept);
  reader.next = 0;
  reader.filled = kept;
  while (reader.filled < kLongestLine) {
    const std::size_t want = kReadBlockSize - reader.filled;
    if (reader.fd >= 0) {
      const ssize_t got = win::sys::Read(reader.fd, block + reader.filled, want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // A file that failed is not asked again.
        if (got < 0) reader.readFailed = true;
        reader.ended = true;
        return;
      }
      reader.filled += static_cast<std::size_t>(got);
      continue;
    }
    const std::size_t got = std::fread(block + reader.filled, 1, want, reader.file);
    reader.filled += got;
    if (got < want) {
      // A short count is the end of the stream or a failure.
      if (std::ferror(reader.file)) reader.readFailed = true;
      reader.ended = true;
      return;
    }
  }
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesAt(const char* text, const char* pattern, std::size_t patternLength) {
  for (std::size_t i = 0; i < patternLength; ++i) {
    if (UpperAscii(text[i]) != pattern[i]) return false;
  }
  return true;
}

}  // namespace

bool ReadLine(LineReader& reader) {
  reader.length = 0;
  reader.cursor = 0;
  if (!reader.ended && reader.filled - reader.next < kLongestLine) Refill(reader);
  const std::size_t available = reader.filled - reader.next;
  if (available == 0) return false;
  const char* start = reader.block.get() + reader.next;
  const std::size_t most = available < kLongestLine ? available : kLongestLine;
  const void* end = std::memchr(start, '\n', most);
  const std::size_t n = end ? static_cast<const char*>(end) - start + 1 : most;
  reader.text = start;
  reader.length = n;
  reader.next += n;
  ++reader.lineNumber;
  return true;
}

std::size_t FindUpperCase(const char* text, std::size_t length, const char* pattern) {
  const std::size_t patternLength = std::strlen(pattern);
  if (patternLength > length) return npos;
  // The search runs on a character that upper-casing leaves alone (the `<`
  // of `<FRAME`, the `:` of `SGMLS:`): only that very byte can stand for it,
  // so memchr finds every place worth comparing, in order.
  std::size_t anchor = 0;
  while (anchor < patternLength && pattern[anchor] >= 'A' && pattern[anchor] <= 'Z') ++anchor;
  if (anchor == patternLength) {
    for (std::size_t at = 0; at + patternLength <= length; ++at) {
      if (MatchesAt(text + at, pattern, patternLength)) return at;
    }
    return npos;
  }
  const char* from = text + anchor;
  const char* const last = text + (length - patternLength) + anchor;
  while (from <= last) {
    const void* hit = std::memchr(from, pattern[anchor], static_cast<std::size_t>(last - from) + 1);
    if (hit == nullptr) return npos;
    const char* at = static_cast<const char*>(hit) - anchor;
    if (MatchesAt(at, pattern, patternLength)) return static_cast<std::size_t>(at - text);
    from = static_cast<const char*>(hit) + 1;
  }
  return npos;
}

}  // namespace frmnote
