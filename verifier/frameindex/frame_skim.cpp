// The skim of a text for its FRAME records. It follows the scanner's search
// item by item, reading each item as the scanner's readers do, but stores
// nothing besides the records: the attribute tables, buffers and warnings
// are all left out, which is where a search spends its time. Whatever would
// make the scanner raise a warning or a box, or that the skim is not sure
// of, ends the skim unanswered, and the scanner reads the text instead.
//
// The scan is a chain: from a cursor, the next item's opener is found and
// the item read, which gives the next cursor. So two scans that ever read
// an item at the same opener read the same items from there on; that is
// what lets pieces of a text be skimmed apart and joined.
#include "verifier/frameindex/frame_skim.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "verifier/scanner/byte_runs.h"
#include "verifier/scanner/char_class.h"
#include "verifier/scanner/reading.h"
#include "verifier/scanner/scanner.h"
#include "verifier/support/side_by_side.h"

namespace frameindex {

namespace {

using scanner::EntryCount;
using scanner::NameLimit;
using scanner::ValueLimit;
using scanner::detail::FoldUpper;
using scanner::detail::IsLetter;
using scanner::detail::IsName;
using scanner::detail::SkipBlanksFrom;
using scanner::detail::SkipToAny;

constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

// The run of name characters at p, counted up to NameLimit: a name the
// scanner stores NameLimit characters of raises its complaint. Names are
// short: a byte loop lets the next steps start before the name's end is
// known, where a group would hold them up until it is judged.
inline int NameLength(const char* p) {
  int n = 0;
  while (n < NameLimit && IsName(p[n])) ++n;
  return n;
}

// Whether the n name characters at p fold to word, which is upper case
// and has `length` characters.
inline bool NameIs(const char* p, int n, const char* word, int length) {
  if (n != length) return false;
  for (int i = 0; i < n; ++i)
    if (FoldUpper(p[i]) != word[i]) return false;
  return true;
}

// Behind the run of name characters at p, however long: an unquoted value
// is read whole, of which the scanner keeps ValueLimit characters.
inline const char* UnquotedEnd(const char* p) {
  while (IsName(*p)) ++p;
  return p;
}

// The label as the index keeps it: the value's first LabelLimit
// characters with a to z upper-cased, NULs behind it.
void SetLabel(FrameIndexRecord& record, const char* value, int length) {
  std::memset(record.label, 0, sizeof record.label);
  const int n = std::min(length, LabelLimit);
  for (int i = 0; i < n; ++i) {
    const char c = value[i];
    record.label[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

enum class Syntax { Tag, Instruction };

// The attributes of a start tag or an instruction from p, behind its name,
// to the '>'. Returns the place behind the '>', or nullptr at anything the
// scanner would complain of: a sixteenth attribute, the end of the text, a
// name of NameLimit characters, a tag's attribute without '=' or value, an
// instruction's '=' without value, or an instruction's character that
// starts no attribute (read again and again until the sixteenth). With
// record given, the value of the last LABEL attribute becomes its label.
const char* SkimAttributes(const char* p, Syntax syntax, FrameIndexRecord* record) {
  char value[ValueLimit + 16];  // room for a whole group stored at its last place
  for (int n = 0;; ++n) {
    if (n == EntryCount) return nullptr;
    p = SkipBlanksFrom(p);
    if (*p == '>') return p + 1;
    if (*p == '\0') return nullptr;
    const int nameLength = NameLength(p);
    if (nameLength >= NameLimit) return nullptr;
    const bool label = record != nullptr && NameIs(p, nameLength, "LABEL", 5);
    p = SkipBlanksFrom(p + nameLength);
    if (*p != '=') {
      // An instruction's name alone is an attribute with an empty value.
      if (syntax == Syntax::Tag || nameLength == 0) return nullptr;
      continue;
    }
    p = SkipBlanksFrom(p + 1);
    if (*p == '"' || *p == '\'') {
      int stored = 0;
      p = scanner::detail::QuotedValueEnd(p, value, &stored);
      if (p == nullptr) return nullptr;
      if (label) SetLabel(*record, value, stored);
    } else if (IsName(*p)) {
      const char* start = p;
      p = UnquotedEnd(p);
      if (label) SetLabel(*record, start, static_cast<int>(p - start));
    } else {
      return nullptr;
    }
  }
}

// The start tag at opener: behind its '>', or nullptr. *frame tells
// whether it is a FRAME tag, whose record (zeroed, labelled) is made.
const char* SkimStartTag(const char* opener, bool* frame, FrameIndexRecord* record) {
  const char* p = opener + 1;
  const int length = NameLength(p);
  if (length >= NameLimit) return nullptr;
  *frame = NameIs(p, length, "FRAME", 5);
  if (*frame) std::memset(record, 0, sizeof *record);
  return SkimAttributes(p + length, Syntax::Tag, *frame ? record : nullptr);
}

// The instruction at opener ("<?"): behind its '>', or nullptr.
const char* SkimInstruction(const char* opener) {
  const char* p = opener + 2;
  const int length = NameLength(p);
  if (length >= NameLimit) return nullptr;
  return SkimAttributes(p + length, Syntax::Instruction, nullptr);
}

// The end tag at opener ("</"): behind the first '>' after its name, or
// nullptr when its name is too long or the text ends first.
const char* SkimEndTag(const char* opener) {
  const char* p = opener + 2;
  const int length = NameLength(p);
  if (length >= NameLimit) return nullptr;
  const char* close = p[length] == '>' ? p + length : std::strchr(p + length, '>');
  return close != nullptr ? close + 1 : nullptr;
}

// The declaration at opener ("<!"): behind the first '>' outside its "--"
// comments, or the end of the text; the scanner complains of neither.
const char* SkimDeclaration(const char* opener) {
  const char* p = opener;
  for (;;) {
    p = SkipToAny(p, '>', '-');
    if (*p == '\0') return p;
    if (*p == '>') return p + 1;
    if (p[1] == '-')
      p = scanner::SkipComment(p);
    else
      ++p;
  }
}

// Why the skim of a stretch of text stopped, and what `at` is then.
enum class Stop {
  End,       // the text ended; at: the cursor
  Refused,   // the item at the opener at is not the skim's to read
  Boundary,  // the next item opens at at, at or past the stretch's end; not read
  Met,       // the next item opens at at, where another skim read one; not read
  Limit,     // the limit-th record was made; at: the cursor behind its tag
};

struct Stretch {
  std::vector<FrameIndexRecord> records;  // numbered from 0 within the stretch
  std::vector<std::size_t> openers;        // of the first items read
  Stop stop = Stop::End;
  std::size_t at = 0;
};

// How many of a piece's first items are kept for the skim before it to
// meet: a skim that starts inside an item is back in step with the text
// after an item or two.
constexpr std::size_t OpenersKept = 32;

// Skims from the cursor at offset from: items are read until the next one
// opens at or past until, or at one of meet's openers (in order), or the
// limit-th record is made. The openers of the first keep items read are
// kept. A stretch stopped at Refused, Boundary or Met holds the records of
// the items before that opener.
void SkimStretch(const char* text, std::size_t from, std::size_t until,
                 const std::vector<std::size_t>* meet, std::size_t keep, std::size_t limit,
                 Stretch& out) {
  const char* cursor = text + from;
  const char* p = cursor;
  std::size_t next = 0;
  FrameIndexRecord record;
  for (;;) {
    // Items mostly end a line and the next opens the line after: the two
    // bytes ahead are looked at before the search is called.
    const char* opener = p[0] == '<'                     ? p
                         : p[0] != '\0' && p[1] == '<' ? p + 1
                                                        : std::strchr(p, '<');
    if (opener == nullptr) {
      out.stop = Stop::End;
      out.at = static_cast<std::size_t>(cursor - text);
      return;
    }
    const char kind = opener[1];
    if (kind != '?' && kind != '/' && kind != '!' && !IsLetter(kind)) {
      p = opener + 1;  // a '<' that opens nothing, and the cursor stays
      continue;
    }
    const auto at = static_cast<std::size_t>(opener - text);
    if (at >= until) {
      out.stop = Stop::Boundary;
      out.at = at;
      return;
    }
    if (meet != nullptr) {
      while (next < meet->size() && (*meet)[next] < at) ++next;
      if (next < meet->size() && (*meet)[next] == at) {
        out.stop = Stop::Met;
        out.at = at;
        return;
      }
    }
    if (out.openers.size() < keep) out.openers.push_back(at);
    const char* after = nullptr;
    bool frame = false;
    switch (kind) {
      case '?': after = SkimInstruction(opener); break;
      case '/': after = SkimEndTag(opener); break;
      case '!': after = SkimDeclaration(opener); break;
      default: after = SkimStartTag(opener, &frame, &record); break;
    }
    if (after == nullptr) {
      out.stop = Stop::Refused;
      out.at = at;
      return;
    }
    cursor = p = after;
    if (frame) {
      record.offset = static_cast<std::int32_t>(at);
      record.number = static_cast<std::int16_t>(out.records.size());
      out.records.push_back(record);
      if (out.records.size() >= limit) {
        out.stop = Stop::Limit;
        out.at = static_cast<std::size_t>(cursor - text);
        return;
      }
    }
  }
}

// The one pass's answer from the stretch that ended it.
SkimmedFrames Answer(std::vector<FrameIndexRecord> records, const Stretch& last) {
  SkimmedFrames out;
  out.plain = last.stop == Stop::End || last.stop == Stop::Limit;
  if (out.plain) {
    out.records = std::move(records);
    out.end = last.at;
  }
  return out;
}

}  // namespace

const char* SkimFrameTag(const char* opener, FrameIndexRecord* record) {
  if (opener == nullptr || opener[0] != '<') return nullptr;
  bool frame = false;
  const char* behind = SkimStartTag(opener, &frame, record);
  return frame ? behind : nullptr;
}

SkimmedFrames SkimFrames(const char* text, int limit) {
  Stretch whole;
  SkimStretch(text, 0, NoLimit, nullptr, 0, static_cast<std::size_t>(limit), whole);
  return Answer(std::move(whole.records), whole);
}

// Every piece is skimmed from its first opener as if the pass began there,
// and the pieces are then joined in order by following the one pass: it
// goes on from where the pieces before left it, through the next piece,
// until it stands on an opener at which that piece's skim read an item.
// From there that skim is the one pass, so its records are taken and the
// pass goes on from where it stopped. A pass that never meets the piece's
// skim has read the piece itself, and the skim is thrown away. The only
// records taken are thus the ones the one pass would make.
SkimmedFrames SkimFramesInPieces(const char* text, std::size_t length, int limit,
                                 std::size_t pieceSize, bool sideBySide) {
  const auto wanted = static_cast<std::size_t>(limit);
  if (pieceSize == 0) pieceSize = 1;
  const std::size_t pieces = length > pieceSize ? (length + pieceSize - 1) / pieceSize : 1;
  auto begin = [&](std::size_t i) { return i >= pieces ? NoLimit : i * pieceSize; };
  auto pieceOf = [&](std::size_t at) { return std::min(at / pieceSize, pieces - 1); };
  std::vector<Stretch> skims(pieces);
  auto skimPiece = [&](std::size_t i) {
    SkimStretch(text, begin(i), begin(i + 1), nullptr, i == 0 ? 0 : OpenersKept, wanted, skims[i]);
  };
  if (sideBySide) {
    app::SideBySide(static_cast<unsigned>(pieces), [&](unsigned i) { skimPiece(i); });
  } else {
    for (std::size_t i = 0; i < pieces; ++i) skimPiece(i);
  }

  std::vector<FrameIndexRecord> records;
  // Appends stretch's records at or past offset from, numbered on; false
  // once the limit is reached, the cursor then behind the last record's tag.
  std::size_t limitEnd = 0;
  auto take = [&](const Stretch& stretch, std::size_t from) {
    auto first = std::lower_bound(
        stretch.records.begin(), stretch.records.end(), from,
        [](const FrameIndexRecord& r, std::size_t at) { return static_cast<std::size_t>(r.offset) < at; });
    for (; first != stretch.records.end(); ++first) {
      FrameIndexRecord r = *first;
      r.number = static_cast<std::int16_t>(records.size());
      records.push_back(r);
      if (records.size() == wanted) {
        Stretch tag;  // the one tag read again for the place behind it
        SkimStretch(text, static_cast<std::size_t>(r.offset), NoLimit, nullptr, 0, 1, tag);
        limitEnd = tag.at;
        return false;
      }
    }
    return true;
  };

  // Whoever reaches the limit answers: the pass ends behind that tag.
  auto limited = [&]() {
    SkimmedFrames out;
    out.plain = true;
    out.records = std::move(records);
    out.end = limitEnd;
    return out;
  };
  Stretch own;                      // the one pass where no piece's skim was met
  const Stretch* last = &skims[0];  // the stretch the one pass is in
  std::size_t from = 0;             // where its records begin to count
  for (;;) {
    if (!take(*last, from)) return limited();
    // A piece's own limit is not the pass's: the pass goes on from its cursor.
    if (last->stop != Stop::Boundary && last->stop != Stop::Limit)
      return Answer(std::move(records), *last);
    const std::size_t cursor = last->at;
    const std::size_t piece = pieceOf(cursor);
    Stretch pass;
    SkimStretch(text, cursor, begin(piece + 1), &skims[piece].openers, 0, wanted - records.size(),
                pass);
    own = std::move(pass);
    if (own.stop == Stop::Met) {
      if (!take(own, 0)) return limited();
      last = &skims[piece];
      from = own.at;
    } else {
      last = &own;
      from = 0;
    }
  }
}

SkimmedFrames SkimFramesOf(const char* text, std::size_t length, int limit) {
  // Below this a piece costs about as much to start as it saves.
  constexpr std::size_t SplitFrom = std::size_t{1} << 20;
  constexpr std::size_t LeastPiece = std::size_t{512} << 10;
  if (length < SplitFrom) return SkimFrames(text, limit);
  const unsigned pieces = app::PiecesFor(length / LeastPiece, 1, 16);
  if (pieces < 2) return SkimFrames(text, limit);
  return SkimFramesInPieces(text, length, limit, (length + pieces - 1) / pieces, true);
}

}  // namespace frameindex
