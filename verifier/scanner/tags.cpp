// Start tags and processing instructions: their attributes, unquoted and
// quoted values, and the tables they fill.
#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "verifier/scanner/char_class.h"
#include "verifier/scanner/reading.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace scanner {

namespace {

// Copies a text of known length and its NUL.
void CopyText(char* to, const char* from, int length) {
  std::memcpy(to, from, static_cast<std::size_t>(length) + 1);
}

// An apostrophe inside a value closes it only when the end of the text, a
// '=' or a '>' comes before any further apostrophe or '"'; so a value such
// as 'Joe's pad' keeps its inner apostrophe.
bool ApostropheCloses(const char* behind) {
  const char* next = std::strpbrk(behind, "'\"=>");
  return next == nullptr || *next == '=' || *next == '>';
}

// Copies the run of name characters at place, as written, into value:
// its first ValueLimit characters; the scan goes on behind the whole run.
const char* ReadUnquotedValue(const char* place, char* value) {
  const char* p = place;
  int n = 0;
  while (detail::IsName(*p)) {
    if (n < ValueLimit) value[n++] = *p;
    ++p;
  }
  value[n] = '\0';
  scan.ScanPosition = p;
  return p;
}

enum class AttributeSyntax { Tag, Instruction };

// The common reading of one attribute: name, optional blanks, '=', optional
// blanks and a value. Returns the new ScanPosition, or nullptr after the
// complaint, with ScanPosition where the error was found.
const char* ReadOneAttribute(const char* place, char* name, char* value, AttributeSyntax syntax) {
  CopyText(name, scan.NameBuffer, detail::ReadAttributeNameAt(place));
  const char* p = SkipBlanks(scan.ScanPosition);
  if (*p != '=') {
    if (syntax == AttributeSyntax::Instruction) {
      value[0] = '\0';
      return p;
    }
    ShowWarning("W0006", name);
    return nullptr;
  }
  p = SkipBlanks(p + 1);
  if (*p == '"' || *p == '\'') {
    CopyText(value, scan.ValueBuffer, detail::ReadQuotedValueAt(p));
    return scan.ScanPosition;
  }
  if (detail::IsName(*p)) return ReadUnquotedValue(p, value);
  if (syntax == AttributeSyntax::Instruction) {
    char text[sizeof "Attribute \"\" has invalid assignment(2)" + NameLimit];
    std::snprintf(text, sizeof text, "Attribute \"%s\" has invalid assignment(2)", name);
    win::MessageBox(nullptr, text, "SGML ERROR", win::MB_OK);
  } else {
    ShowWarning("W0005", name);
  }
  return nullptr;
}

// The attribute loop of start tags and instructions. The test for the
// sixteenth attribute comes before the test for '>', so a table that is
// returned holds at most 15 entries. Every error ends the program.
Table* ReadAttributes(Table& table, AttributeSyntax syntax) {
  for (int n = 0;; ++n) {
    if (n == EntryCount) {
      ShowWarning("W0007", table.name);
      UnrecoverableError();
    }
    const char* p = SkipBlanks(scan.ScanPosition);
    if (*p == '\0') {
      ShowWarning("W0008", table.name);
      UnrecoverableError();
    }
    if (*p == '>') {
      scan.ScanPosition = p + 1;
      table.count = static_cast<std::int16_t>(n);
      return &table;
    }
    AttributeEntry& entry = table.entries[n];
    if (ReadOneAttribute(p, entry.name, entry.value, syntax) == nullptr) UnrecoverableError();
  }
}

}  // namespace

// Returns the AttributeTable with ScanPosition behind the tag's '>'. The
// entries are emptied by their first bytes only: the count says how many
// are filled, and an emptied entry matches no name.
Table* ReadStartTag(const char* opener) {
  Table& table = scan.AttributeTable;
  scan.LastTagStart = opener;
  CopyText(table.name, scan.TagNameBuffer, detail::ReadTagNameAt(opener));
  SkipBlanks(scan.ScanPosition);
  for (AttributeEntry& entry : table.entries) {
    entry.name[0] = '\0';
    entry.value[0] = '\0';
  }
  table.count = 0;
  return ReadAttributes(table, AttributeSyntax::Tag);
}

const char* ReadAttribute(const char* place, char* name, char* value) {
  return ReadOneAttribute(place, name, value, AttributeSyntax::Tag);
}

// Returns the InstructionTable with ScanPosition behind the '>'. Its
// entries keep what earlier instructions left beyond the new count.
Table* ReadInstruction(const char* opener) {
  Table& table = scan.InstructionTable;
  const char* name = ReadInstructionName(opener);
  CopyText(table.name, name, static_cast<int>(std::strlen(name)));
  SkipBlanks(scan.ScanPosition);
  return ReadAttributes(table, AttributeSyntax::Instruction);
}

// An attribute without '=' is read with an empty value and ScanPosition
// where the blanks ended; a character that starts nothing is therefore
// read again as another empty attribute, until the sixteenth ends it.
const char* ReadInstructionAttribute(const char* place, char* name, char* value) {
  return ReadOneAttribute(place, name, value, AttributeSyntax::Instruction);
}

// Stores the value, at most ValueLimit characters, in its own buffer and
// returns its length, with ScanPosition behind the closing quote. A tab or
// line feed is stored as a space and a carriage return is dropped. The
// program ends (W0011) when the value would pass ValueLimit or the text
// ends inside it.
int detail::ReadQuotedValueAt(const char* quote) {
  char* const out = scan.ValueBuffer;
  const char q = *quote;
  if (q == '\0') {  // no quote at all: the text has ended inside the value
    ShowWarning("W0011", "");
    UnrecoverableError();
  }
  const char* p = quote + 1;
  int n = 0;
  for (;; ++p) {
    const char c = *p;
    if (c == q && (q == '"' || ApostropheCloses(p + 1))) break;
    if (n == ValueLimit || c == '\0') {
      ShowWarning("W0011", "");
      UnrecoverableError();
    }
    if (c == '\t' || c == '\n')
      out[n++] = ' ';
    else if (c != '\r')
      out[n++] = c;
  }
  out[n] = '\0';
  scan.ScanPosition = p + 1;
  return n;
}

const char* ReadQuotedValue(const char* quote) {
  detail::ReadQuotedValueAt(quote);
  return scan.ValueBuffer;
}

}  // namespace scanner
