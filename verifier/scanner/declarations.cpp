// Declarations and their "--" comments, passed over whole.
#include "verifier/scanner/reading.h"
#include "verifier/scanner/scanner.h"

namespace scanner {

// A '>' ends the declaration unless it lies inside a comment; quotes mean
// nothing here. Leaves ScanPosition behind the '>', or at the end of the
// text, and returns it.
const char* detail::ScanDeclaration(const char* place) {
  const char* p = place;
  for (;;) {
    p = SkipToAny(p, '>', '-');  // every other byte is only stepped over
    const char c = *p;
    if (c == '\0') break;
    if (c == '>') {
      ++p;
      break;
    }
    if (c == '-' && p[1] == '-')
      p = SkipComment(p);
    else
      ++p;
  }
  scan.ScanPosition = p;
  return p;
}

void SkipDeclaration(const char* place) { detail::ScanDeclaration(place); }

// The search for the closing "--" starts at the second character of the
// body, looking back one character from each '-': so "----" is an empty
// comment, while "--->" closes nothing. Returns the place behind the
// closing "--", or the end of the text; never a place beyond it.
const char* SkipComment(const char* firstDash) {
  const char* p = firstDash;
  for (int i = 0; i < 3; ++i, ++p)
    if (*p == '\0') return p;
  for (;; ++p) {
    p = detail::SkipToAny(p, '-', '-');
    if (*p == '\0') return p;
    if (p[-1] == '-') return p + 1;
  }
}

}  // namespace scanner
