// Support routines shared by the verifier's subsystems.
#include "verifier/support/support.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace app {

namespace {

// The one piece of state of this module: ReplaceExtension's result.
struct SupportState {
  std::string replacedName;
};
SupportState support;

}  // namespace

// Returns count when every piece was written whole, else 0; the file
// position stays where the last piece left it. No zero-length write is
// made for the empty tail, so an exact multiple of a piece ends cleanly.
win::DWORD ReportWrite(win::HFILE file, const void* source, win::DWORD count) {
  const char* from = static_cast<const char*>(source);
  win::DWORD left = count;
  while (left > TransferPiece) {
    if (win::_lwrite(file, from, TransferPiece) != static_cast<long>(TransferPiece)) return 0;
    from += TransferPiece;
    left -= TransferPiece;
  }
  if (left > 0 && win::_lwrite(file, from, left) != static_cast<long>(left)) return 0;
  return count;
}

// Returns count when every piece was read whole, else 0 (a count of 0
// included: the frame index reader treats "nothing read" as a failure).
win::DWORD ReadBlock(win::HFILE file, void* destination, win::DWORD count) {
  char* to = static_cast<char*>(destination);
  win::DWORD left = count;
  while (left > TransferPiece) {
    if (win::_lread(file, to, TransferPiece) != static_cast<long>(TransferPiece)) return 0;
    to += TransferPiece;
    left -= TransferPiece;
  }
  if (left > 0 && win::_lread(file, to, left) != static_cast<long>(left)) return 0;
  return count;
}

// Returns buffer holding the line without its CRs and LF, or nullptr when
// the file ended (or failed) before a byte was stored. A CR costs one of
// the n - 1 reads although it is not stored, so a long line comes back in
// pieces exactly where the byte count says. n < 1 leaves no room for the
// NUL: nothing is read and nullptr is returned.
char* ReadLine(char* buffer, int n, win::HFILE file) {
  if (n < 1) return nullptr;
  int stored = 0;
  for (int reads = 0; reads < n - 1; ++reads) {
    char c;
    if (win::_lread(file, &c, 1) != 1) {
      if (stored == 0) return nullptr;
      break;
    }
    if (c == '\n') break;
    if (c == '\r') continue;
    buffer[stored++] = c;
  }
  buffer[stored] = '\0';
  return buffer;
}

bool BlockLineReader::Next(char* c) {
  if (at_ == have_) {
    if (ended_) return false;
    const long got = win::_lread(file_, block_, sizeof block_);
    // A failed read ends the lines as an end of file does, as for ReadLine.
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    have_ = got;
    at_ = 0;
  }
  *c = block_[at_++];
  return true;
}

char* BlockLineReader::ReadLine(char* buffer, int n) {
  if (n < 1) return nullptr;
  int stored = 0;
  for (int reads = 0; reads < n - 1; ++reads) {
    char c;
    if (!Next(&c)) {
      if (stored == 0) return nullptr;
      break;
    }
    if (c == '\n') break;
    if (c == '\r') continue;
    buffer[stored++] = c;
  }
  buffer[stored] = '\0';
  return buffer;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

void NormalizeFileName(char* text) {
  for (char* p = text; *p; ++p) *p = *p == '\\' ? '/' : LowerAscii(*p);
}

char* UpperCaseInPlace(char* text) {
  for (char* p = text; *p; ++p) *p = UpperAscii(*p);
  return text;
}

// Bytes are signed 8-bit numbers, so a byte of 0x80 or above sorts before
// every ASCII character; the frame index file's order depends on it.
int CompareChars(const char* a, const char* b, std::uint16_t n) {
  for (unsigned i = 0; i < n; ++i) {
    const int ca = static_cast<signed char>(a[i]);
    const int cb = static_cast<signed char>(b[i]);
    if (ca == 0) return 0 - cb;
    if (cb == 0) return ca;
    if (ca != cb) return ca - cb;
  }
  return 0;
}

void CopyChars(char* destination, const char* source, std::size_t n) {
  if (source == nullptr) return;
  for (std::size_t i = 0; i < n; ++i) {
    destination[i] = source[i];
    if (source[i] == '\0') return;
  }
}

// Overlapping areas are copied as if through a temporary, so a shift
// towards the end cannot smear the source over itself.
win::DWORD CopyBytes(const void* source, void* destination, win::DWORD count) {
  if (count > 0) std::memmove(destination, source, count);
  return count;
}

// Splits name as DOS does: an optional "X:" drive, a directory up to and
// including the last separator, the base name, and the extension from the
// last '.' of what follows the directory. The result lives in this
// module's buffer until the next call; it is never cut.
const char* ReplaceExtension(const char* name, const char* extension) {
  std::string& out = support.replacedName;
  out.clear();
  const char* p = name;
  if (p[0] != '\0' && p[1] == ':') {
    out.push_back(p[0]);
    out.push_back(':');
    p += 2;
  }
  const char* baseStart = p;
  for (const char* q = p; *q; ++q)
    if (*q == '/' || *q == '\\') baseStart = q + 1;
  if (baseStart > p) {
    out.append(p, baseStart);
    if (baseStart[-1] != '/' && baseStart[-1] != '\\') out.push_back('\\');
  }
  const char* dot = std::strrchr(baseStart, '.');
  const char* baseEnd = dot != nullptr ? dot : baseStart + std::strlen(baseStart);
  out.append(baseStart, baseEnd);
  if (extension != nullptr && extension[0] != '\0') {
    if (extension[0] != '.') out.push_back('.');
    out.append(extension);
  }
  return out.c_str();
}

void SortRecords(void* first, win::DWORD count, win::DWORD size, win::DWORD keyOffset,
                 RecordCompare compare) {
  SortRecordsBy(first, count, size, keyOffset, compare);
}

void ResetSupportState() { support = SupportState{}; }

}  // namespace app
