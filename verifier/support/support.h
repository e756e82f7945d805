// Small routines the verifier's subsystems share: block transfer in pieces,
// line reading, name conversions, bounded comparison and copying, the
// extension swap and the in-place record sort.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/types.h"

namespace app {

constexpr win::DWORD TransferPiece = 32768;

// Writes count bytes in pieces of at most 32,768 bytes. Returns count, or 0
// when a piece was written short (the file position stays where it left).
win::DWORD ReportWrite(win::HFILE file, const void* source, win::DWORD count);
// The same with reads. A count of 0 also gives 0.
win::DWORD ReadBlock(win::HFILE file, void* destination, win::DWORD count);

// Reads one line of at most n - 1 bytes (CR skipped but counted, LF ends
// the line). Returns buffer, or nullptr at the end of the file when
// nothing was stored.
char* ReadLine(char* buffer, int n, win::HFILE file);

// ReadLine's lines of a file read in blocks: the very same pieces, one
// system call a block instead of one a byte, for a file read whole from
// its start (the file's position is left past what was read ahead).
class BlockLineReader {
 public:
  explicit BlockLineReader(win::HFILE file) : file_(file) {}
  char* ReadLine(char* buffer, int n);

 private:
  bool Next(char* c);
  win::HFILE file_;
  char block_[4096];
  long have_ = 0;
  long at_ = 0;
  bool ended_ = false;
};

// The verifier's one case rule: only ASCII letters have case; every other
// byte, 0x80 and above included, stands for itself.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether a and b are the same bytes once their letters are folded: how
// the link checks compare names of tags, instructions and attributes, and
// how file names are compared.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// The same for two NUL-terminated texts, neither measured first: the
// checks compare every name they meet with a few fixed words, and most
// differ in their first byte.
inline bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

// A-Z to a-z and '\' to '/', in place.
void NormalizeFileName(char* text);
// a-z to A-Z, in place; returns text.
char* UpperCaseInPlace(char* text);

// Compares at most n bytes as signed chars; the NUL takes part as 0.
int CompareChars(const char* a, const char* b, std::uint16_t n);
// Copies up to n bytes, the NUL included; no terminator after n bytes
// without one. A null source copies nothing.
void CopyChars(char* destination, const char* source, std::size_t n);
// Copies count bytes front to back; returns count.
win::DWORD CopyBytes(const void* source, void* destination, win::DWORD count);

// drive, directory, base name and "." extension, in the routine's own
// buffer, overwritten by each call. Names of any length are kept whole.
const char* ReplaceExtension(const char* name, const char* extension);
// Forgets ReplaceExtension's last result (app::ResetState).
void ResetSupportState();

using RecordCompare = int (*)(const void* a, const void* b);
// In-place quicksort; recursion goes into the smaller part only, so the
// stack stays logarithmic whatever the input.
void SortRecords(void* first, win::DWORD count, win::DWORD size, win::DWORD keyOffset,
                 RecordCompare compare);

// SortRecords with any comparison that can be called as compare(a, b):
// the same comparisons in the same order, so the same result, and a
// comparison the compiler can put in place.
namespace detail {

// The records never overlap (the sort swaps only distinct ones), so they
// are exchanged in 32- and 8-byte pieces, the rest byte by byte: the frame
// index sorts 24-byte keys or 73-byte records, and a byte loop over those
// cost more than the comparisons.
inline void SwapRecords(char* a, char* b, win::DWORD size) {
  win::DWORD i = 0;
  for (; i + 32 <= size; i += 32) {
    unsigned char x[32], y[32];
    std::memcpy(x, a + i, sizeof x);
    std::memcpy(y, b + i, sizeof y);
    std::memcpy(a + i, y, sizeof y);
    std::memcpy(b + i, x, sizeof x);
  }
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    std::memcpy(a + i, &y, sizeof y);
    std::memcpy(b + i, &x, sizeof x);
  }
  for (; i < size; ++i) {
    const char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace detail

// Quicksort with the middle record as pivot; the pivot is followed when it
// is exchanged, so it keeps its value throughout a partition. Each
// partition recurses into its smaller part and loops on the larger one,
// which bounds the depth by log2(count) for any input and any comparison.
// The scans are also kept inside the range, so a comparison that is not a
// consistent order cannot walk them out of the records.
template <typename Compare>
void SortRecordsBy(void* first, win::DWORD count, win::DWORD size, win::DWORD keyOffset,
                   Compare compare) {
  char* const base = static_cast<char*>(first);
  auto record = [&](long long index) { return base + static_cast<std::size_t>(index) * size; };
  auto less = [&](long long a, long long b) {
    return compare(record(a) + keyOffset, record(b) + keyOffset) < 0;
  };
  long long lo = 0;
  long long hi = static_cast<long long>(count) - 1;
  while (hi > lo) {
    long long left = lo;
    long long right = hi;
    long long pivot = lo + (hi - lo + 1) / 2;
    do {
      while (left < hi && less(left, pivot)) ++left;
      while (right > lo && less(pivot, right)) --right;
      if (left <= right) {
        if (left != right) {
          detail::SwapRecords(record(left), record(right), size);
          if (pivot == left)
            pivot = right;
          else if (pivot == right)
            pivot = left;
        }
        ++left;
        --right;
      }
    } while (left <= right);
    // [lo, right] and [left, hi] are left to sort; either may be empty.
    if (right - lo < hi - left) {
      if (right > lo)
        SortRecordsBy(record(lo), static_cast<win::DWORD>(right - lo + 1), size, keyOffset, compare);
      lo = left;
    } else {
      if (hi > left)
        SortRecordsBy(record(left), static_cast<win::DWORD>(hi - left + 1), size, keyOffset, compare);
      hi = right;
    }
  }
}


}  // namespace app
