// The IDE markup scanner: one shared cursor over the NUL-terminated text,
// four kinds of markup, and the attribute tables of the last start tag and
// the last processing instruction.
#pragma once
#include <cstdint>

namespace scanner {

enum MarkupKind : int {
  MarkupInstruction = 0,
  MarkupStartTag = 1,
  MarkupEndTag = 2,
  MarkupDeclaration = 3,
  MarkupNone = 4,
};

constexpr int NameLimit = 33;        // characters of a name that are stored
constexpr int ValueLimit = 240;      // characters of a value
constexpr int EntryCount = 16;       // entries of a table; 15 can be read
constexpr int AttributeNameLimit = 8;  // what lookups use; longer names are kept whole

struct AttributeEntry {
  char name[NameLimit + 1];  // kept as read, so a long name never equals a short one
  char value[ValueLimit + 1];
};

// The layout of the AttributeTable and the InstructionTable.
struct Table {
  char name[NameLimit + 1];
  std::int16_t count;
  AttributeEntry entries[EntryCount];
};

struct ScannerState {
  const char* ScanPosition = nullptr;
  const char* LastTagStart = nullptr;
  MarkupKind FoundMarkupKind = MarkupNone;
  char MarkupStartChar = '<';
  Table AttributeTable{};
  Table InstructionTable{};
  char TagNameBuffer[NameLimit + 1]{};
  char EndTagBuffer[NameLimit + 1]{};
  char NameBuffer[NameLimit + 1]{};
  char InstructionNameBuffer[NameLimit + 1]{};
  char ValueBuffer[ValueLimit + 1]{};
  // How many AttributeTable entries any start tag has ever written to: the
  // entries from there on are still empty, so emptying the table before a
  // tag needs to touch only the ones below.
  int AttributeEntriesUsed = 0;
};
extern ScannerState scan;

bool IsNameChar(unsigned char c);
const char* SkipBlanks(const char* place);

MarkupKind ClassifyMarkup(const char* opener);
const char* FindMarkup(const char* place);
void SkipMarkup(const char* opener, MarkupKind kind);
const char* FindNextStartTag(const char* place);
Table* FindStartTag(const char* place, const char* name);
const char* FindAttribute(const char* name, const Table* table);

Table* ReadStartTag(const char* opener);
const char* ReadTagName(const char* opener);
const char* ReadAttribute(const char* place, char* name, char* value);
const char* ReadName(const char* place);
const char* ReadQuotedValue(const char* quote);
const char* ReadEndTag(const char* opener);
void SkipDeclaration(const char* place);
const char* SkipComment(const char* firstDash);
Table* ReadInstruction(const char* opener);
const char* ReadInstructionName(const char* opener);
const char* ReadInstructionAttribute(const char* place, char* name, char* value);

}  // namespace scanner
