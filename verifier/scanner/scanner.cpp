// The scanner's state, its character classes, and the searches over the
// text: the next markup item, the next start tag, a start tag by name and
// an attribute by name.
#include "verifier/scanner/scanner.h"

#include <cstring>

#include "verifier/scanner/char_class.h"

namespace scanner {

using detail::EqualsFolded;

ScannerState scan;

bool IsNameChar(unsigned char c) { return detail::CharClass[c] & detail::ClassName; }

// Leaves ScanPosition at the first non-blank place at or after place.
const char* SkipBlanks(const char* place) {
  scan.ScanPosition = detail::SkipBlanksFrom(place);
  return scan.ScanPosition;
}

// The kind is decided by the character behind the opener; an opener at
// the very end of the text is plain text.
MarkupKind ClassifyMarkup(const char* opener) {
  if (opener[0] == '\0') return MarkupNone;
  const char c = opener[1];
  if (c == '?') return MarkupInstruction;
  if (c == '/') return MarkupEndTag;
  if (c == '!') return MarkupDeclaration;
  if (detail::IsLetter(c)) return MarkupStartTag;
  return MarkupNone;
}

// Returns the first opener at or after place that starts markup, with
// ScanPosition on it, or nullptr (ScanPosition unchanged) when the text
// ends first. FoundMarkupKind holds the kind of the last opener looked at.
// strchr finds the openers, so plain text costs no more than a search for
// one byte; an opener of NUL would only find the end, and finds nothing.
const char* FindMarkup(const char* place) {
  const char opener = scan.MarkupStartChar;
  if (opener == '\0') return nullptr;
  for (const char* p = place; (p = std::strchr(p, opener)) != nullptr; ++p) {
    const MarkupKind kind = ClassifyMarkup(p);
    scan.FoundMarkupKind = kind;
    if (kind != MarkupNone) {
      scan.ScanPosition = p;
      return p;
    }
  }
  return nullptr;
}

void SkipMarkup(const char* opener, MarkupKind kind) {
  switch (kind) {
    case MarkupDeclaration: SkipDeclaration(opener); break;
    case MarkupInstruction: ReadInstruction(opener); break;
    case MarkupEndTag: ReadEndTag(opener); break;
    case MarkupStartTag: ReadStartTag(opener); break;
    case MarkupNone: break;
  }
}

// Passes over every other item on the way, with all the warnings that
// reading them raises. Each pass moves ScanPosition behind its opener, so
// the loop always ends.
const char* FindNextStartTag(const char* place) {
  scan.ScanPosition = place;
  while (*scan.ScanPosition != '\0') {
    const char* found = FindMarkup(scan.ScanPosition);
    if (found == nullptr) return nullptr;
    if (scan.FoundMarkupKind == MarkupStartTag) return found;
    SkipMarkup(found, scan.FoundMarkupKind);
  }
  return nullptr;
}

// Reads every start tag from place until one is named name (any case).
// Returns the AttributeTable with ScanPosition behind that tag's '>', or
// nullptr at the end of the text.
Table* FindStartTag(const char* place, const char* name) {
  scan.ScanPosition = place;
  for (;;) {
    if (*scan.ScanPosition == '\0') return nullptr;
    const char* opener = FindNextStartTag(scan.ScanPosition);
    if (opener == nullptr) return nullptr;
    Table* table = ReadStartTag(opener);
    if (EqualsFolded(table->name, name)) return table;
  }
}

// From the last filled entry back, so the last of repeated names wins.
const char* FindAttribute(const char* name, const Table* table) {
  int count = table->count;
  if (count > EntryCount) count = EntryCount;
  for (int i = count - 1; i >= 0; --i)
    if (EqualsFolded(table->entries[i].name, name)) return table->entries[i].value;
  return nullptr;
}

}  // namespace scanner
