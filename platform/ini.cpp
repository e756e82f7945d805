// Parsing and editing the WIN.INI text. Pure text work: the file itself is
// read and replaced in profile.cpp.
#include "platform/ini.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace win::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Goes through the same FoldAscii as EqualsIgnoreCase, so two names give the same set or map key
// exactly when the comparison calls them equal.
std::string Folded(std::string_view s) {
  std::string f(s);
  for (char& c : f) c = FoldAscii(c);
  return f;
}

// Narrows [*b, *e) to its non-blank core.
void Trim(const char* t, std::size_t* b, std::size_t* e) {
  while (*b < *e && IsBlank(t[*b])) ++*b;
  while (*e > *b && IsBlank(t[*e - 1])) --*e;
}

// Records offsets into the text, not pointers, so they stay usable when the text moves with its
// document. Needs start and length set by Parse; the length excludes the line end.
void Classify(const std::string& text, Line* line) {
  const char* t = text.data();
  std::size_t s = line->start;
  std::size_t e = line->start + line->length;
  // A UTF-8 byte order mark written by some editors must not hide the
  // first section header.
  if (s == 0 && e >= 3 && std::memcmp(t, "\xEF\xBB\xBF", 3) == 0) s = 3;
  while (s < e && IsBlank(t[s])) ++s;
  if (s == e) {
    line->kind = LineKind::Blank;
    return;
  }
  // Only a semicolon that is the first non-blank character makes a comment. One after a value
  // belongs to the value.
  if (t[s] == ';') {
    line->kind = LineKind::Comment;
    return;
  }
  // Tested before the search for '=', so an unclosed "[a=b" is an odd line and not a key. The
  // first ']' closes the name and whatever follows it is ignored: "[ Mail ] x" has ']' at 7, and
  // trimming [1, 7) leaves "Mail" at 2 with length 4.
  if (t[s] == '[') {
    const void* close = std::memchr(t + s + 1, ']', e - s - 1);
    if (close == nullptr) {
      line->kind = LineKind::Other;
      return;
    }
    std::size_t nb = s + 1;
    std::size_t ne = static_cast<std::size_t>(static_cast<const char*>(close) - t);
    Trim(t, &nb, &ne);
    line->kind = LineKind::Section;
    line->nameStart = nb;
    line->nameLength = ne - nb;
    return;
  }
  // The first '=' splits the line, so a value may hold more of them: "a=b=c" is key "a" with value
  // "b=c".
  const void* eq = std::memchr(t + s, '=', e - s);
  if (eq == nullptr) {
    line->kind = LineKind::Other;
    return;
  }
  std::size_t eqPos = static_cast<std::size_t>(static_cast<const char*>(eq) - t);
  std::size_t kb = s, ke = eqPos;
  Trim(t, &kb, &ke);
  if (kb == ke) {
    line->kind = LineKind::Other;
    return;
  }
  std::size_t vb = eqPos + 1, ve = e;
  Trim(t, &vb, &ve);
  line->kind = LineKind::Key;
  line->nameStart = kb;
  line->nameLength = ke - kb;
  // The raw range still includes the quotes, because an edit replaces the value as written, while
  // readers get the inner range. For a line at offset 0 reading Name = "x y" the raw range is [7,
  // 12) and the value starts at 8 with length 3.
  line->rawValueStart = vb;
  line->rawValueEnd = ve;
  // Takes off one matching pair only, which is what EncodeValue relies on. The length test keeps a
  // lone quote character from counting as both its opening and its closing quote.
  if (ve - vb >= 2 && (t[vb] == '"' || t[vb] == '\'') && t[ve - 1] == t[vb]) {
    ++vb;
    --ve;
  }
  line->valueStart = vb;
  line->valueLength = ve - vb;
}

// Lines [header + 1, end) form the body of the section headed at `header`.
std::size_t BodyEnd(const Document& doc, std::size_t header) {
  // For a header with nothing below it this gives header + 1, an empty range. The callers rule out
  // the -1 of FindSection before they cast and come here.
  std::size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != LineKind::Section) ++i;
  return i;
}

std::string_view RawLine(const Document& doc, const Line& line) {
  return std::string_view(doc.text).substr(line.start, line.length + line.endLength);
}

const char* Eol(const Document& doc) { return doc.crlf ? "\r\n" : "\n"; }

bool HasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  Trim(s.data(), &b, &e);
  return s.substr(b, e - b);
}

// Refuses names that would not read back the same: a ']' would end the header early and a line
// break would split it. Callers trim first, so a name made of blanks arrives empty and is refused
// too.
bool ValidSection(std::string_view section) {
  return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

// An '=' would cut the key short, and a leading '[' or ';' would make Classify read the line as a
// header or a comment. The empty test comes first because key[0] needs a character.
bool ValidKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         key[0] != '[' && key[0] != ';';
}

const char Bom[] = "\xEF\xBB\xBF";

bool StartsWithBom(std::string_view text) { return text.substr(0, 3) == Bom; }

// Appends one whole line, or the start of one, to text being built. A lone
// CR followed by an LF would read as one CR LF end and swallow the line
// that starts with the LF, so a CR LF blank line is put between them.
void AppendLine(std::string* out, std::string_view piece) {
  // Dropping the middle line of "a=1\r", "b=2\n", "\n" brings this about: the result is
  // "a=1\r\r\n\n", where the CR, the CR LF and the LF each end a line of their own.
  if (!out->empty() && out->back() == '\r' && !piece.empty() && piece.front() == '\n')
    out->append("\r\n");
  out->append(piece);
}

// The blank line put in front of a section an edit adds.
std::string_view BlankLine(const std::string& out, const char* eol) {
  // After a lone CR, an end of just "\n" would complete a CR LF and leave no blank line, so "\r\n"
  // is used whatever the document's style.
  return !out.empty() && out.back() == '\r' ? std::string_view("\r\n") : std::string_view(eol);
}

// Copies every line whose drop flag is clear. A byte order mark on a
// dropped first line stays at the start of the file.
std::string KeepLines(const Document& doc, const std::vector<bool>& drop) {
  std::string out;
  out.reserve(doc.text.size());
  // A kept first line brings its own mark, since its raw text starts at offset 0. Adding one here
  // only when that line is dropped avoids a double mark.
  if (!doc.lines.empty() && drop[0] && StartsWithBom(doc.text)) out.append(Bom);
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    if (!drop[i]) AppendLine(&out, RawLine(doc, doc.lines[i]));
  }
  return out;
}

// Marks the header and the key and odd lines of every section with that
// name; comments and blank lines inside it stay, they may describe what
// follows. Returns whether there was such a section.
bool MarkSection(const Document& doc, std::string_view section, std::vector<bool>* drop) {
  bool any = false;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const Line& line = doc.lines[i];
    if (line.kind != LineKind::Section || !EqualsIgnoreCase(NameOf(doc, line), section)) continue;
    any = true;
    (*drop)[i] = true;
    // The body stops before the next header, so the outer loop still meets that header and can
    // match it when the same section appears again.
    std::size_t end = BodyEnd(doc, i);
    for (std::size_t j = i + 1; j < end; ++j) {
      LineKind kind = doc.lines[j].kind;
      if (kind == LineKind::Key || kind == LineKind::Other) (*drop)[j] = true;
    }
  }
  return any;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Splits the text into lines that cover it without gaps, so joining the raw lines gives back the
// input. Empty text has no lines, and a line end at the very end of the text starts no further
// line.
Document Parse(std::string text) {
  Document doc;
  doc.text = std::move(text);
  const char* t = doc.text.data();
  const std::size_t n = doc.text.size();
  bool styleKnown = false;
  std::size_t pos = 0;
  while (pos < n) {
    Line line;
    line.start = pos;
    // Editors that were killed or that mix conventions leave lone CRs; a
    // CR anywhere ends the line, so no value or name ever holds one and a
    // line an edit puts after it is never read as part of it.
    std::size_t eol = pos;
    while (eol < n && t[eol] != '\n' && t[eol] != '\r') ++eol;
    line.length = eol - pos;
    if (eol < n) {
      line.endLength = (t[eol] == '\r' && eol + 1 < n && t[eol + 1] == '\n') ? 2 : 1;
      // The first line end decides what edits write for new lines. A lone CR counts as the CR LF
      // style here, so lone CRs are never written as new line ends.
      if (!styleKnown) {
        doc.crlf = t[eol] == '\r';
        styleKnown = true;
      }
    }
    Classify(doc.text, &line);
    doc.lines.push_back(line);
    pos = eol + line.endLength;
  }
  return doc;
}

// The view points into doc.text, so it is good only while the document lives and its text is
// unchanged. The same holds for ValueOf and the results built from them.
std::string_view NameOf(const Document& doc, const Line& line) {
  return std::string_view(doc.text).substr(line.nameStart, line.nameLength);
}

std::string_view ValueOf(const Document& doc, const Line& line) {
  return std::string_view(doc.text).substr(line.valueStart, line.valueLength);
}

// Finds the first section of that name; later ones with the same name are not seen by lookups. An
// empty name can match a "[]" header here, though the edits refuse it.
long FindSection(const Document& doc, std::string_view section) {
  section = TrimView(section);
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == LineKind::Section && EqualsIgnoreCase(NameOf(doc, line), section)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// The first matching key in the section wins. When nothing matches, value is left as it was.
bool FindValue(const Document& doc, std::string_view section, std::string_view key,
               std::string_view* value) {
  long header = FindSection(doc, section);
  if (header < 0) return false;
  key = TrimView(key);
  std::size_t end = BodyEnd(doc, static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == LineKind::Key && EqualsIgnoreCase(NameOf(doc, line), key)) {
      *value = ValueOf(doc, line);
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> SectionKeys(const Document& doc, std::string_view section) {
  std::vector<std::string_view> keys;
  long header = FindSection(doc, section);
  if (header < 0) return keys;
  std::unordered_set<std::string> seen;
  std::size_t end = BodyEnd(doc, static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = doc.lines[i];
    if (line.kind != LineKind::Key) continue;
    // The set holds folded names while the list keeps the spelling met first, in file order:
    // "Color" followed by "color" gives just "Color".
    if (seen.insert(Folded(NameOf(doc, line))).second) keys.push_back(NameOf(doc, line));
  }
  return keys;
}

std::vector<std::string_view> SectionNames(const Document& doc) {
  std::vector<std::string_view> names;
  std::unordered_set<std::string> seen;
  for (const Line& line : doc.lines) {
    if (line.kind != LineKind::Section) continue;
    if (seen.insert(Folded(NameOf(doc, line))).second) names.push_back(NameOf(doc, line));
  }
  return names;
}

// Adds quotes only where Classify would otherwise change the value on reading: blanks at an end
// would be trimmed and a matching outer pair removed. A value that already reads "x" with its
// quotes gets a second pair, and reading takes off just the outer one.
std::string EncodeValue(std::string_view value) {
  bool blankEnds = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  if (!blankEnds && !quoted) return std::string(value);
  std::string s;
  s.reserve(value.size() + 2);
  s += '"';
  s += value;
  s += '"';
  return s;
}

// Writes out only when the result is Changed. It is cleared before the document's text is copied,
// so out must not be that text, nor the storage behind section, key or value.
EditResult SetValue(const Document& doc, std::string_view section, std::string_view key,
                    std::string_view value, std::string* out) {
  section = TrimView(section);
  key = TrimView(key);
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) return EditResult::Invalid;
  const std::string encoded = EncodeValue(value);
  const std::string_view text(doc.text);
  const char* eol = Eol(doc);

  long header = FindSection(doc, section);
  if (header >= 0) {
    std::size_t h = static_cast<std::size_t>(header);
    std::size_t end = BodyEnd(doc, h);
    std::size_t last = h;  // the new key goes after the section's last key
    for (std::size_t i = h + 1; i < end; ++i) {
      const Line& line = doc.lines[i];
      if (line.kind != LineKind::Key) continue;
      if (EqualsIgnoreCase(NameOf(doc, line), key)) {
        std::string_view old = text.substr(line.rawValueStart, line.rawValueEnd - line.rawValueStart);
        // Compares the written form, quotes included. Setting v over a stored "v" in quotes
        // therefore counts as a change and rewrites the value bare, although both read the same.
        if (old == encoded) return EditResult::Unchanged;
        // Keep the key as spelled and everything up to the old value.
        out->clear();
        out->reserve(text.size() + encoded.size());
        out->append(text.substr(0, line.rawValueStart));
        out->append(encoded);
        // Continues from the end of the line's content and not from the end of the old value, so
        // blanks after the value go while the line end stays.
        out->append(text.substr(line.start + line.length));
        return EditResult::Changed;
      }
      last = i;
    }
    // With no keys in the section this is still the header, so the new key lands right below it.
    // Comments and blank lines after the last key stay behind the new one.
    const Line& after = doc.lines[last];
    std::size_t pos = after.start + after.length + after.endLength;
    out->clear();
    out->reserve(text.size() + key.size() + encoded.size() + 4);
    out->append(text.substr(0, pos));
    if (after.endLength == 0) out->append(eol);
    out->append(key);
    out->push_back('=');
    out->append(encoded);
    out->append(eol);
    out->append(text.substr(pos));
    return EditResult::Changed;
  }

  *out = doc.text;
  if (!doc.lines.empty()) {
    const Line& lastLine = doc.lines.back();
    // An unfinished last line has to be ended first, or the new header would become part of it.
    if (lastLine.endLength == 0) out->append(eol);
    if (lastLine.kind != LineKind::Blank) out->append(BlankLine(*out, eol));
  }
  out->push_back('[');
  out->append(section);
  out->push_back(']');
  out->append(eol);
  out->append(key);
  out->push_back('=');
  out->append(encoded);
  out->append(eol);
  return EditResult::Changed;
}

EditResult RemoveKey(const Document& doc, std::string_view section, std::string_view key,
                     std::string* out) {
  section = TrimView(section);
  key = TrimView(key);
  if (!ValidSection(section) || !ValidKey(key)) return EditResult::Invalid;
  long header = FindSection(doc, section);
  if (header < 0) return EditResult::Unchanged;
  std::vector<bool> drop(doc.lines.size(), false);
  bool any = false;
  std::size_t h = static_cast<std::size_t>(header);
  std::size_t end = BodyEnd(doc, h);
  // Goes on after a match, because a duplicate left behind would become the value that FindValue
  // returns.
  for (std::size_t i = h + 1; i < end; ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == LineKind::Key && EqualsIgnoreCase(NameOf(doc, line), key)) {
      drop[i] = true;
      any = true;
    }
  }
  if (!any) return EditResult::Unchanged;
  *out = KeepLines(doc, drop);
  return EditResult::Changed;
}

EditResult RemoveSection(const Document& doc, std::string_view section, std::string* out) {
  section = TrimView(section);
  if (!ValidSection(section)) return EditResult::Invalid;
  std::vector<bool> drop(doc.lines.size(), false);
  if (!MarkSection(doc, section, &drop)) return EditResult::Unchanged;
  *out = KeepLines(doc, drop);
  return EditResult::Changed;
}

// Moves the keys of one section into another, overwriting values the target has. With x=1 and y=2
// in the source and y=9 in the target, the target ends with y=2 followed by x=1. Nothing is
// written to out unless the result is Changed.
EditResult MoveSection(const Document& doc, std::string_view from, std::string_view to,
                       std::string* out) {
  from = TrimView(from);
  to = TrimView(to);
  if (!ValidSection(from) || !ValidSection(to) || EqualsIgnoreCase(from, to))
    return EditResult::Invalid;
  const long source = FindSection(doc, from);
  if (source < 0) return EditResult::Unchanged;

  // What SetValue would write for each key: the first of duplicates, with
  // the value of its first line, in file order.
  struct Moved {
    // The key is a view into the document's text, but the encoded value is a new string and has to
    // be owned.
    std::string_view key;
    std::string encoded;
  };
  std::vector<Moved> moved;
  {
    std::unordered_set<std::string> seen;
    const std::size_t h = static_cast<std::size_t>(source);
    const std::size_t end = BodyEnd(doc, h);
    for (std::size_t i = h + 1; i < end; ++i) {
      const Line& line = doc.lines[i];
      if (line.kind != LineKind::Key) continue;
      if (!seen.insert(Folded(NameOf(doc, line))).second) continue;
      if (!ValidKey(NameOf(doc, line))) return EditResult::Invalid;
      moved.push_back(Moved{NameOf(doc, line), EncodeValue(ValueOf(doc, line))});
    }
  }
  // A source without keys is left alone, header included.
  if (moved.empty()) return EditResult::Unchanged;

  std::vector<bool> drop(doc.lines.size(), false);
  MarkSection(doc, from, &drop);

  // Keys the target has already take the new value on their first line;
  // the others follow its last key, or its header, in order.
  const long target = FindSection(doc, to);
  // Holds pointers into moved, which must not grow from here on, since that could relocate its
  // elements.
  std::vector<const Moved*> replaceAt(doc.lines.size(), nullptr);
  std::vector<const Moved*> appended;
  std::size_t insertAfter = 0;
  if (target >= 0) {
    const std::size_t h = static_cast<std::size_t>(target);
    const std::size_t end = BodyEnd(doc, h);
    std::unordered_map<std::string, std::size_t> firstLine;
    insertAfter = h;
    for (std::size_t i = h + 1; i < end; ++i) {
      const Line& line = doc.lines[i];
      if (line.kind != LineKind::Key) continue;
      // try_emplace keeps the first line of a duplicated key, the one lookups read, while
      // insertAfter runs on to the last key line.
      firstLine.try_emplace(Folded(NameOf(doc, line)), i);
      insertAfter = i;
    }
    for (const Moved& m : moved) {
      auto hit = firstLine.find(Folded(m.key));
      if (hit != firstLine.end()) {
        replaceAt[hit->second] = &m;
      } else {
        appended.push_back(&m);
      }
    }
  } else {
    for (const Moved& m : moved) appended.push_back(&m);
  }

  const std::string_view text(doc.text);
  const char* eol = Eol(doc);
  auto appendKeys = [&] {
    for (const Moved* m : appended) {
      std::string line(m->key);
      line.push_back('=');
      line.append(m->encoded);
      line.append(eol);
      AppendLine(out, line);
    }
  };
  out->clear();
  out->reserve(text.size() + 64);
  if (!doc.lines.empty() && drop[0] && StartsWithBom(text)) out->append(Bom);
  const Line* lastKept = nullptr;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    if (drop[i]) continue;
    const Line& line = doc.lines[i];
    lastKept = &line;
    if (const Moved* m = replaceAt[i]) {
      // Starting at the line start keeps the indentation, the key's spelling and a byte order mark
      // if this is the first line.
      std::string changed(text.substr(line.start, line.rawValueStart - line.start));
      changed.append(m->encoded);
      changed.append(text.substr(line.start + line.length, line.endLength));
      AppendLine(out, changed);
    } else {
      AppendLine(out, RawLine(doc, line));
    }
    // This line is always reached: it lies in the target section, whose name differs from the
    // source's, so it is never marked for dropping.
    if (target >= 0 && i == insertAfter) {
      if (line.endLength == 0) out->append(eol);
      appendKeys();
    }
  }
  if (target < 0) {
    // Spacing depends on the last line kept, not the document's last line, which may have gone
    // with the source section. If nothing was kept, the new header comes first, after a byte order
    // mark if there is one.
    if (lastKept != nullptr) {
      if (lastKept->endLength == 0) out->append(eol);
      if (lastKept->kind != LineKind::Blank) AppendLine(out, BlankLine(*out, eol));
    }
    AppendLine(out, "[");
    out->append(to);
    out->push_back(']');
    out->append(eol);
    appendKeys();
  }
  return EditResult::Changed;
}

}  // namespace win::ini
