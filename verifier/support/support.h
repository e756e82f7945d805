// Small routines the verifier's subsystems share: block transfer in pieces,
// line reading, name conversions, bounded comparison and copying, the
// extension swap and the in-place record sort.
#pragma once
#include <cstddef>
#include <cstdint>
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

}  // namespace app
