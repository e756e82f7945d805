// The name and value readers the scanner's operations share, and the item
// readers its searches use. They store straight into the place the caller
// names (a buffer of the scanner or a table entry), so a table is filled in
// one pass over the text.
//
// The runs hand the place they end at back to their caller instead of
// leaving it in ScanPosition for the caller to load again: on the way
// through a tag each step waits on the one before, and a store read back
// at once would add its delay to every step. ScanPosition is stored
// wherever it can be seen: before every warning and box, and where an
// operation returns.
#pragma once

#include "verifier/scanner/byte_runs.h"
#include "verifier/scanner/char_class.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace scanner::detail {

// Stores the name characters at place, folded, into buffer: at most
// NameLimit, the count being tested before each store. Sets *end behind
// the stored characters and returns how many were stored; the caller
// complains when that is NameLimit (a 33-character name too). buffer has
// NameLimit + 1 bytes, as every name place of the scanner has; the bytes
// behind the NUL may be overwritten.
inline int NameRun(const char* place, char* buffer, const char** end) {
  int n = 0;
  const char* p = place;
#if ZUVA_SCANNER_GROUPS
  // Names are mostly shorter than a group: the first group decides them.
  if (GroupFitsPage(p)) {
    const __m128i group = LoadGroup(p);
    StoreGroup(buffer, FoldGroup(group));
    if (const unsigned stop = NonNameBits(group)) {
      n = __builtin_ctz(stop);
      buffer[n] = '\0';
      *end = p + n;
      return n;
    }
    n = Group;
    p += Group;
  }
#endif
  while (n < NameLimit && IsName(*p)) buffer[n++] = FoldUpper(*p++);
  buffer[n] = '\0';
  *end = p;
  return n;
}

// As NameRun, storing into two places at once: a buffer and the table
// that takes a copy (a copy made afterwards would wait on the byte stores).
inline int NameRunTwice(const char* place, char* buffer, char* copy, const char** end) {
  int n = 0;
  const char* p = place;
#if ZUVA_SCANNER_GROUPS
  if (GroupFitsPage(p)) {
    const __m128i group = LoadGroup(p);
    const __m128i folded = FoldGroup(group);
    StoreGroup(buffer, folded);
    StoreGroup(copy, folded);
    if (const unsigned stop = NonNameBits(group)) {
      n = __builtin_ctz(stop);
      buffer[n] = '\0';
      copy[n] = '\0';
      *end = p + n;
      return n;
    }
    n = Group;
    p += Group;
  }
#endif
  while (n < NameLimit && IsName(*p)) {
    const char c = FoldUpper(*p++);
    buffer[n] = c;
    copy[n++] = c;
  }
  buffer[n] = '\0';
  copy[n] = '\0';
  *end = p;
  return n;
}

// NameRun with ScanPosition left behind the stored characters.
inline int ReadNameRun(const char* place, char* buffer) {
  const char* end;
  const int n = NameRun(place, buffer, &end);
  scan.ScanPosition = end;
  return n;
}

// Copies the run of name characters at place, as written, into value:
// its first ValueLimit characters. Returns the place behind the whole run.
// value has ValueLimit + 1 bytes.
inline const char* UnquotedRun(const char* place, char* value) {
  const char* p = place;
  int n = 0;
#if ZUVA_SCANNER_GROUPS
  if (GroupFitsPage(p)) {
    const __m128i group = LoadGroup(p);
    StoreGroup(value, group);
    if (const unsigned stop = NonNameBits(group)) {
      n = __builtin_ctz(stop);
      value[n] = '\0';
      return p + n;
    }
    n = Group;
    p += Group;
  }
#endif
  while (IsName(*p)) {
    if (n < ValueLimit) value[n++] = *p;
    ++p;
  }
  value[n] = '\0';
  return p;
}

// An apostrophe inside a value closes it only when the end of the text, a
// '=' or a '>' comes before any further apostrophe or '"'; so a value such
// as 'Joe's pad' keeps its inner apostrophe.
bool ApostropheCloses(const char* behind);

[[noreturn]] void ValueTooLong();

// The quoted value that opens at quote ('"' or '\''), as the scanner
// reads it: at most ValueLimit characters stored into out (no NUL added),
// a tab or line feed stored as a space and a carriage return dropped, and
// its length in *stored. Returns the place behind the closing quote, or
// nullptr where the value would pass ValueLimit or the text ends inside
// it. Pure: the index build's skim reads values with it too.
inline const char* QuotedValueEnd(const char* quote, char* out, int* stored) {
  const char q = *quote;
  const char* p = quote + 1;
  int n = 0;
  for (;;) {
    // Bytes that need no decision are copied in a tight run: a group at a
    // time while a whole group still fits below ValueLimit, then bytewise.
#if ZUVA_SCANNER_GROUPS
    while (n <= ValueLimit - Group && GroupFitsPage(p)) {
      const __m128i group = LoadGroup(p);
      StoreGroup(out + n, group);
      if (const unsigned stop = QuotedStopBits(group)) {
        const int run = __builtin_ctz(stop);
        n += run;
        p += run;
        // A '"' that stops the run closes a value it opened: decided here,
        // without reading the byte back.
        if (q == '"' && ((Bits(_mm_cmpeq_epi8(group, _mm_set1_epi8('"'))) >> run) & 1) != 0) {
          *stored = n;
          return p + 1;
        }
        break;
      }
      n += Group;
      p += Group;
    }
#endif
    while (n < ValueLimit && !IsQuotedSpecial(*p)) out[n++] = *p++;
    const char c = *p;
    if (c == q && (q == '"' || ApostropheCloses(p + 1))) {
      *stored = n;
      return p + 1;
    }
    if (n == ValueLimit || c == '\0') return nullptr;
    if (c == '\t' || c == '\n')
      out[n++] = ' ';
    else if (c != '\r')
      out[n++] = c;
    ++p;
  }
}

// Stores the quoted value that opens at quote into out, NUL-terminated,
// and returns the place behind the closing quote. The program ends (W0011)
// when the value would pass ValueLimit or the text ends inside it;
// ScanPosition is then where the caller left it. out has ValueLimit + 1
// bytes.
inline const char* QuotedRun(const char* quote, char* out) {
  if (*quote == '\0') ValueTooLong();  // no quote at all: the text ends inside the value
  int n = 0;
  const char* behind = QuotedValueEnd(quote, out, &n);
  if (behind == nullptr) ValueTooLong();
  out[n] = '\0';
  return behind;
}

// The items as the searches pass over them: each does all that the public
// operation of its kind does (tables, buffers, warnings, ScanPosition) and
// returns the place the search goes on from, which is ScanPosition.
const char* ScanStartTag(const char* opener);    // ReadStartTag
const char* ScanInstruction(const char* opener);  // ReadInstruction
const char* ScanDeclaration(const char* place);   // SkipDeclaration

// ReadEndTag; nullptr after W0002, ScanPosition then at the end of the text.
const char* ScanEndTag(const char* opener);

}  // namespace scanner::detail
