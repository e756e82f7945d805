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

// Every operation below works on the text its arguments point into, which
// ends at its first NUL; nothing behind that NUL is ever taken into account.
// Where an operation "ends the program" it shows its warning or box with
// ScanPosition where the error was found (unless said otherwise), then
// calls UnrecoverableError, which does not return.
// Names are stored folded to upper case, at most NameLimit characters, and
// the 33rd stored character raises the operation's complaint; reading then
// goes on in front of the rest of a longer name.

// Whether c is a name character: a letter, a digit, '.' or '-'.
bool IsNameChar(unsigned char c);
// Returns the first place at or after place that is not a blank (tab, line
// feed, vertical tab, form feed, carriage return, space); ScanPosition there.
const char* SkipBlanks(const char* place);

// Returns the kind of markup the character behind opener starts, whatever
// opener holds; MarkupNone when opener is the end of the text. Moves nothing.
MarkupKind ClassifyMarkup(const char* opener);
// Returns the first MarkupStartChar at or after place that starts markup,
// with ScanPosition on it, or nullptr when the text ends first (or
// MarkupStartChar is NUL), ScanPosition then unchanged. FoundMarkupKind is the kind
// of the last opener looked at (MarkupNone after a failed search that met
// one, unchanged when it met none).
const char* FindMarkup(const char* place);
// Reads the item of kind at opener with the operation for its kind, leaving
// ScanPosition where that operation does (behind the item); does nothing
// for MarkupNone.
void SkipMarkup(const char* opener, MarkupKind kind);
// Returns the opener of the first start tag at or after place, with
// ScanPosition on it and the tag not yet read. Every other item on the way
// is read, with its warnings and tables. nullptr when there is none;
// ScanPosition then behind the last item passed over (at place if none).
const char* FindNextStartTag(const char* place);
// Reads the start tags at or after place until one is named name (folded;
// a name longer than NameLimit matches none). Returns the AttributeTable of
// that tag, LastTagStart on its opener and ScanPosition behind its '>'. At
// the end of the text returns nullptr, with ScanPosition behind the last
// item read (at place if none); the tables hold the last items read.
Table* FindStartTag(const char* place, const char* name);
// Returns the value of the last of the table's count entries whose name is
// name (folded), or nullptr; a pointer into table. Moves nothing.
const char* FindAttribute(const char* name, const Table* table);

// Reads the start tag at opener into the AttributeTable (its name, count
// and entries; entries past the count are emptied) and returns the table,
// with LastTagStart at opener and ScanPosition behind the '>'. A long name
// raises W0003. Ends the program at a bad attribute (W0005, W0006, W0011),
// a sixteenth one (W0007) or the end of the text (W0008).
Table* ReadStartTag(const char* opener);
// Returns TagNameBuffer holding the name behind opener (W0003 at its 33rd
// character), with ScanPosition behind the stored characters. The
// AttributeTable is not touched.
const char* ReadTagName(const char* opener);
// Reads one attribute at place: a name (W0004 at its 33rd character),
// blanks, '=', blanks and a quoted value or a run of name characters, of
// which ValueLimit are kept. The name and the value go to name and value
// (NameLimit + 1 and ValueLimit + 1 bytes; bytes behind a NUL may change).
// Returns the new ScanPosition, behind the value; nullptr after W0006 (no
// '=') or W0005 (no value), ScanPosition at the character at fault and the
// program's end left to the caller. A bad quoted value ends the program.
const char* ReadAttribute(const char* place, char* name, char* value);
// Returns NameBuffer holding the run of name characters at place, possibly
// empty (W0004 at its 33rd character), with ScanPosition behind the
// stored characters.
const char* ReadName(const char* place);
// Returns ValueBuffer holding the value that the quote ('"' or '\'') at
// quote opens, with ScanPosition behind its closing quote. A value longer
// than ValueLimit, or one the text ends inside, ends the program (W0011)
// with ScanPosition where the caller left it.
const char* ReadQuotedValue(const char* quote);
// Returns EndTagBuffer holding the name behind opener's "/" (W0001 at its
// 33rd character), with ScanPosition behind the first '>' after it. nullptr
// after W0002 when the text ends first; ScanPosition then at its end, so
// that no later search meets this end tag again.
const char* ReadEndTag(const char* opener);
// Leaves ScanPosition behind the first '>' at or after place that is not
// inside a "--" comment, or at the end of the text.
void SkipDeclaration(const char* place);
// Returns the place behind the "--" that closes the comment whose opening
// "--" starts at firstDash (the closing one starts two characters on at the
// earliest: "----" is empty, "--->" closes nothing), or the end of the
// text; never a place past its end. ScanPosition unchanged.
const char* SkipComment(const char* firstDash);
// Reads the processing instruction at opener into the InstructionTable
// (its name and count; entries past the count keep what they held) and
// returns the table, with ScanPosition behind the '>'. LastTagStart is not
// touched. Ends the program at a bad attribute (its box, W0011), a
// sixteenth one (W0007) or the end of the text (W0008).
Table* ReadInstruction(const char* opener);
// Returns InstructionNameBuffer holding the name behind opener's "?" (an
// "SGML ERROR" box at its 33rd character), with ScanPosition behind the
// stored characters.
const char* ReadInstructionName(const char* opener);
// As ReadAttribute, except that a name without '=' reads with an empty
// value and returns ScanPosition where the blanks after the name end (so a
// character that starts nothing is not passed), and that '=' followed by
// neither a quote nor a name character gives an "SGML ERROR" box and nullptr.
const char* ReadInstructionAttribute(const char* place, char* name, char* value);

}  // namespace scanner
