// The text model of WIN.INI: the file's bytes as read, split into lines
// that know what they are, and edits that copy every line they do not
// change byte for byte (comments, blanks, odd lines and each line's own
// line end included).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win::ini {

enum class LineKind { Blank, Comment, Section, Key, Other };

// One line of the text. Offsets index Document::text.
struct Line {
  std::size_t start = 0;      // first byte of the line
  std::size_t length = 0;     // bytes before the line end
  std::size_t endLength = 0;  // 0 (last line without end), 1 (LF or lone CR) or 2 (CR LF)
  LineKind kind = LineKind::Other;
  std::size_t nameStart = 0, nameLength = 0;    // section or key name, trimmed
  std::size_t valueStart = 0, valueLength = 0;  // value, trimmed and unquoted
  std::size_t rawValueStart = 0;                // first non-blank after '='
  std::size_t rawValueEnd = 0;                  // end of the trimmed value, quotes kept
};

struct Document {
  std::string text;
  std::vector<Line> lines;
  // Lines an edit adds end in CR LF when the first line ends in CR LF or a
  // lone CR, otherwise in LF.
  bool crlf = false;
};

// Splits text into lines: a line ends at LF, CR LF or a lone CR, wherever
// it stands, so no name or value holds a line-end character. Never fails:
// lines that are neither a section, a key nor a comment are kept as Other
// and mean nothing. NUL bytes are ordinary bytes of a line.
Document Parse(std::string text);

std::string_view NameOf(const Document& doc, const Line& line);
std::string_view ValueOf(const Document& doc, const Line& line);

// Index of the header line of the first section with this name (ignoring
// ASCII case), or -1.
long FindSection(const Document& doc, std::string_view section);

// The value of the first such key in the first such section; false when
// the section or the key is missing.
bool FindValue(const Document& doc, std::string_view section, std::string_view key,
               std::string_view* value);

// Key names of the first such section in file order, each name once.
std::vector<std::string_view> SectionKeys(const Document& doc, std::string_view section);

// Section names in file order, each name once.
std::vector<std::string_view> SectionNames(const Document& doc);

// The edits. Each builds the whole new text in *out, keeping every line it
// does not change byte for byte, line end included (where a removed line
// stood between a lone CR and an LF, a CR LF blank line keeps them apart),
// and a line it adds after the last one starts a line of its own. Each
// returns Changed, Unchanged when the file already says so (nothing to
// write), or Invalid when a name or value cannot be stored without changing the
// meaning of other lines (a line end in it, '=' or a leading '[' or ';' in
// a key, ']' in a section name, an empty name).
enum class EditResult { Changed, Unchanged, Invalid };

EditResult SetValue(const Document& doc, std::string_view section, std::string_view key,
                    std::string_view value, std::string* out);
// Removes every line of that key from the first such section.
EditResult RemoveKey(const Document& doc, std::string_view section, std::string_view key,
                     std::string* out);
// Removes the header and the key lines of every section with that name.
// Comments and blank lines inside it stay: they may describe what follows.
EditResult RemoveSection(const Document& doc, std::string_view section, std::string* out);

// Every key of the first section `from` set in section `to` as SetValue
// would set it (the first of duplicates, with its first value; names and
// values byte for byte, NULs included), and every section `from` removed
// as RemoveSection removes it, in one new text. Unchanged when `from` has
// no keys; Invalid when the names are not valid or are the same section.
EditResult MoveSection(const Document& doc, std::string_view from, std::string_view to,
                       std::string* out);

// The text a value is written as so that reading it gives the value back:
// wrapped in double quotes when it has blanks at either end or is itself
// wrapped in a pair of matching quotes.
std::string EncodeValue(std::string_view value);

// The platform's one case rule, for WIN.INI's names and for file names
// alike: only ASCII letters have case, 'A'..'Z' fold to 'a'..'z', every
// other byte stands for itself.
constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether a and b are the same once folded.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The WIN.INI of this process as last read, re-read when the file changed.
// generation grows each time the content may have changed, so users of
// derived data (the drive map) know when to rebuild it. ok is false when
// the file exists but could not be read; doc is then empty.
struct Snapshot {
  Document doc;
  unsigned long generation = 0;
  bool ok = true;
};
const Snapshot& LoadedProfile();

}  // namespace win::ini
