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

using detail::SkipBlanksFrom;

bool detail::ApostropheCloses(const char* behind) {
  const char* next = std::strpbrk(behind, "'\"=>");
  return next == nullptr || *next == '=' || *next == '>';
}

void detail::ValueTooLong() {
  ShowWarning("W0011", "");
  UnrecoverableError();
}

namespace {

enum class AttributeSyntax { Tag, Instruction };

// Reads one attribute, its name and value stored straight into the places
// given: name, optional blanks, '=', optional blanks and a value. Returns
// the new ScanPosition, or nullptr after the complaint, with ScanPosition
// where the error was found.
const char* ReadOneAttribute(const char* place, char* name, char* value, AttributeSyntax syntax) {
  const char* p;
  if (detail::NameRun(place, name, &p) == NameLimit) {
    scan.ScanPosition = p;
    ShowWarning("W0004", name);
  }
  p = SkipBlanksFrom(p);
  scan.ScanPosition = p;
  if (*p != '=') {
    if (syntax == AttributeSyntax::Instruction) {
      value[0] = '\0';
      return p;
    }
    ShowWarning("W0006", name);
    return nullptr;
  }
  p = SkipBlanksFrom(p + 1);
  scan.ScanPosition = p;
  if (*p == '"' || *p == '\'') {
    p = detail::QuotedRun(p, value);
    scan.ScanPosition = p;
    return p;
  }
  if (detail::IsName(*p)) {
    p = detail::UnquotedRun(p, value);
    scan.ScanPosition = p;
    return p;
  }
  if (syntax == AttributeSyntax::Instruction) {
    char text[sizeof "Attribute \"\" has invalid assignment(2)" + NameLimit];
    std::snprintf(text, sizeof text, "Attribute \"%s\" has invalid assignment(2)", name);
    NoteMarkupBox();
    win::MessageBox(nullptr, text, "SGML ERROR", win::MB_OK);
  } else {
    ShowWarning("W0005", name);
  }
  return nullptr;
}

// The attribute loop of start tags and instructions, from p, where
// ScanPosition stands unless nothing can see it yet. The test for the
// sixteenth attribute comes before the test for '>', so a table that is
// read holds at most 15 entries. Every error ends the program. Returns the
// place behind the '>', which ScanPosition then holds.
const char* ReadAttributes(Table& table, const char* p, AttributeSyntax syntax) {
  for (int n = 0;; ++n) {
    if (n == EntryCount) {
      scan.ScanPosition = p;
      ShowWarning("W0007", table.name);
      UnrecoverableError();
    }
    p = SkipBlanksFrom(p);
    scan.ScanPosition = p;
    if (*p == '\0') {
      ShowWarning("W0008", table.name);
      UnrecoverableError();
    }
    if (*p == '>') {
      scan.ScanPosition = p + 1;
      table.count = static_cast<std::int16_t>(n);
      return p + 1;
    }
    if (&table == &scan.AttributeTable && n >= scan.AttributeEntriesUsed)
      scan.AttributeEntriesUsed = n + 1;
    AttributeEntry& entry = table.entries[n];
    p = ReadOneAttribute(p, entry.name, entry.value, syntax);
    if (p == nullptr) UnrecoverableError();
  }
}

}  // namespace

// Entries are emptied by their first bytes only: the count says how many
// are filled, and an emptied entry matches no name.
const char* detail::ScanStartTag(const char* opener) {
  Table& table = scan.AttributeTable;
  scan.LastTagStart = opener;
  const char* p;
  if (detail::NameRunTwice(opener + 1, scan.TagNameBuffer, table.name, &p) == NameLimit) {
    scan.ScanPosition = p;
    ShowWarning("W0003", scan.TagNameBuffer);
  }
  for (int i = 0; i < scan.AttributeEntriesUsed; ++i) {
    table.entries[i].name[0] = '\0';
    table.entries[i].value[0] = '\0';
  }
  table.count = 0;
  return ReadAttributes(table, p, AttributeSyntax::Tag);
}

// Returns the AttributeTable with ScanPosition behind the tag's '>'.
Table* ReadStartTag(const char* opener) {
  detail::ScanStartTag(opener);
  return &scan.AttributeTable;
}

// The attribute's name and value go straight to the places given; the
// buffers of ReadName and ReadQuotedValue are theirs alone.
const char* ReadAttribute(const char* place, char* name, char* value) {
  return ReadOneAttribute(place, name, value, AttributeSyntax::Tag);
}

// Its entries keep what earlier instructions left beyond the new count.
const char* detail::ScanInstruction(const char* opener) {
  Table& table = scan.InstructionTable;
  std::memcpy(table.name, ReadInstructionName(opener), sizeof table.name);
  return ReadAttributes(table, scan.ScanPosition, AttributeSyntax::Instruction);
}

// Returns the InstructionTable with ScanPosition behind the '>'.
Table* ReadInstruction(const char* opener) {
  detail::ScanInstruction(opener);
  return &scan.InstructionTable;
}

// An attribute without '=' is read with an empty value and ScanPosition
// where the blanks ended; a character that starts nothing is therefore
// read again as another empty attribute, until the sixteenth ends it.
const char* ReadInstructionAttribute(const char* place, char* name, char* value) {
  return ReadOneAttribute(place, name, value, AttributeSyntax::Instruction);
}

// A W0011 box sees ScanPosition where the caller left it.
const char* ReadQuotedValue(const char* quote) {
  scan.ScanPosition = detail::QuotedRun(quote, scan.ValueBuffer);
  return scan.ValueBuffer;
}

}  // namespace scanner
