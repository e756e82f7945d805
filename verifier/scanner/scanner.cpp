// The scanner's state, its character classes, and the searches over the
// text: the next markup item, the next start tag, a start tag by name and
// an attribute by name.
#include "verifier/scanner/scanner.h"

#include <cstring>

#include "verifier/scanner/char_class.h"
#include "verifier/scanner/reading.h"

namespace scanner {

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

namespace detail {

// strchr (p, opener), opener not NUL. Items mostly end a line and the next
// one opens the line after, so the two bytes ahead are looked at before the
// search is called.
inline const char* NextOpener(const char* p, char opener) {
  if (p[0] == opener) return p;
  if (p[0] != '\0' && p[1] == opener) return p + 1;
  return std::strchr(p, opener);
}

}  // namespace detail

// Returns the first opener at or after place that starts markup, with
// ScanPosition on it, or nullptr (ScanPosition unchanged) when the text
// ends first. FoundMarkupKind holds the kind of the last opener looked at.
// strchr finds the openers, so plain text costs no more than a search for
// one byte; an opener of NUL would only find the end, and finds nothing.
const char* FindMarkup(const char* place) {
  const char opener = scan.MarkupStartChar;
  if (opener == '\0') return nullptr;
  for (const char* p = place; (p = detail::NextOpener(p, opener)) != nullptr; ++p) {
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

namespace {

// FindNextStartTag from a place where ScanPosition already stands. Passes
// over every other item on the way, with all the warnings that reading
// them raises; each pass moves the scan behind its opener, so the loop
// always ends. The place it goes on from is kept at hand, and is
// ScanPosition all along.
const char* NextStartTag(const char* p) {
  const char opener = scan.MarkupStartChar;
  if (opener == '\0') return nullptr;  // FindMarkup finds nothing
  while (*p != '\0') {
    const char* found = p;
    MarkupKind kind;
    for (;;) {
      found = detail::NextOpener(found, opener);
      if (found == nullptr) return nullptr;
      kind = ClassifyMarkup(found);
      scan.FoundMarkupKind = kind;
      if (kind != MarkupNone) break;
      ++found;
    }
    scan.ScanPosition = found;
    switch (kind) {
      case MarkupStartTag: return found;
      case MarkupEndTag: {
        const char* after = detail::ScanEndTag(found);
        p = after != nullptr ? after : scan.ScanPosition;
        break;
      }
      case MarkupDeclaration: p = detail::ScanDeclaration(found); break;
      case MarkupInstruction: p = detail::ScanInstruction(found); break;
      case MarkupNone: break;
    }
  }
  return nullptr;
}

}  // namespace

const char* FindNextStartTag(const char* place) {
  scan.ScanPosition = place;
  return NextStartTag(place);
}

// Reads every start tag from place until one is named name (any case).
// Returns the AttributeTable with ScanPosition behind that tag's '>', or
// nullptr at the end of the text. The wanted name is folded once.
Table* FindStartTag(const char* place, const char* name) {
  char wanted[NameLimit + 2];
  detail::FoldWanted(name, wanted);
  scan.ScanPosition = place;
  const char* p = place;
  for (;;) {
    if (*p == '\0') return nullptr;
    const char* opener = NextStartTag(p);
    if (opener == nullptr) return nullptr;
    p = detail::ScanStartTag(opener);
    const char* stored = scan.AttributeTable.name;
    if (detail::SameName(stored, wanted)) return &scan.AttributeTable;
  }
}

// From the last filled entry back, so the last of repeated names wins.
const char* FindAttribute(const char* name, const Table* table) {
  char wanted[NameLimit + 2];
  detail::FoldWanted(name, wanted);
  int count = table->count;
  if (count > EntryCount) count = EntryCount;
  for (int i = count - 1; i >= 0; --i) {
    const char* stored = table->entries[i].name;
    if (detail::SameName(stored, wanted)) return table->entries[i].value;
  }
  return nullptr;
}

}  // namespace scanner
