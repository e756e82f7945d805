// CheckFrameElements: the walk over one frame's markup, its dispatch
// table, the hotspot check and the checks of GRAPHIC, DISPLAY, PLAY and
// EXECUTE.
#include "verifier/checks/element_checks.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "verifier/checks/checks.h"
#include "verifier/checks/file_references.h"
#include "verifier/checks/header_checks.h"
#include "verifier/checks/picture_links.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/verdict.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/support/support.h"

namespace checks {

using app::EqualIgnoringCase;

HotspotState hotspot;

namespace {

using Check = void (*)(const scanner::Table* table, int index);

void CheckButtonAttributeByKind(const scanner::Table* table, int index) {
  CheckButtonAttribute(table, index, GetButtonLinkKind(table));
}

void SetMarkupStart(const scanner::Table* table, int index) {
  // An empty value makes the opener NUL: no further markup is found in
  // this frame.
  scanner::scan.MarkupStartChar = table->entries[index].value[0];
}

struct DispatchRow {
  scanner::MarkupKind markup;
  const char* name;
  const char* attribute;
  Check check;
};

// The attributes a frame walk checks; nothing else is looked at. HOTSPOT
// and ACTION start tags and the end tags are handled by the walk itself.
constexpr DispatchRow kDispatch[] = {
    {scanner::MarkupStartTag, "FRAME", "STYLE", CheckFrameAttribute},
    {scanner::MarkupStartTag, "FRAME", "IMAGE", CheckFrameAttribute},
    {scanner::MarkupStartTag, "FRAME", "NEXT", CheckFrameAttribute},
    {scanner::MarkupStartTag, "FRAME", "INDEX", CheckFrameAttribute},
    {scanner::MarkupStartTag, "FRAME", "PREVIOUS", CheckFrameAttribute},
    {scanner::MarkupStartTag, "BUTTON", "BITFILE", CheckButtonAttributeByKind},
    {scanner::MarkupStartTag, "BUTTON", "LINK", CheckButtonAttributeByKind},
    {scanner::MarkupStartTag, "GRAPHIC", "BOARDNO", CheckBoardFile},
    {scanner::MarkupInstruction, "DISPLAY", "PICTURE", CheckDisplayAttribute},
    {scanner::MarkupInstruction, "DISPLAY", "TEXT", CheckDisplayAttribute},
    {scanner::MarkupInstruction, "DISPLAY", "TEXTBLK", CheckDisplayAttribute},
    {scanner::MarkupInstruction, "PLAY", "SOUND", CheckSoundFile},
    {scanner::MarkupInstruction, "EXECUTE", "PROGRAM", CheckProgramCommand},
    {scanner::MarkupInstruction, "SET", "MARKUPST", SetMarkupStart},
};

constexpr bool SameRowName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr bool SameElement(const DispatchRow& a, const DispatchRow& b) {
  return a.markup == b.markup && SameRowName(a.name, b.name);
}

// The rows of one element stand together, so that an element's rows are
// found once for all its attributes.
constexpr bool RowsStandTogether() {
  constexpr std::size_t n = std::size(kDispatch);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = i + 2; k < n; ++k)
      if (SameElement(kDispatch[i], kDispatch[k]))
        for (std::size_t j = i + 1; j < k; ++j)
          if (!SameElement(kDispatch[i], kDispatch[j])) return false;
  return true;
}
static_assert(RowsStandTogether(), "an element's rows must stand together");

// The rows of each element by the element's first letter, one table for
// each kind of markup that has rows: no two elements of a kind share their
// first letter, so the letter finds the only element a name can be and
// one comparison confirms it.
struct RowRange {
  std::uint8_t begin = 0;
  std::uint8_t end = 0;  // 0: no element starts with the letter
};
constexpr int Letters = 26;
using RowsByLetter = std::array<std::array<RowRange, Letters>, 2>;

constexpr bool HasRows(scanner::MarkupKind markup) {
  return markup == scanner::MarkupInstruction || markup == scanner::MarkupStartTag;
}

constexpr RowsByLetter MakeRowsByLetter() {
  RowsByLetter t{};
  for (std::size_t i = 0; i < std::size(kDispatch); ++i) {
    RowRange& rows = t[kDispatch[i].markup][static_cast<std::size_t>(kDispatch[i].name[0] - 'A')];
    if (rows.end == 0) rows.begin = static_cast<std::uint8_t>(i);
    rows.end = static_cast<std::uint8_t>(i + 1);
  }
  return t;
}
constexpr RowsByLetter kRowsByLetter = MakeRowsByLetter();

constexpr bool OneElementALetter() {
  for (const DispatchRow& a : kDispatch) {
    if (!HasRows(a.markup) || a.name[0] < 'A' || a.name[0] > 'Z') return false;
    for (const DispatchRow& b : kDispatch)
      if (a.markup == b.markup && a.name[0] == b.name[0] && !SameElement(a, b)) return false;
  }
  return true;
}
static_assert(OneElementALetter(), "each element's first letter must be its own");

// An attribute name as one number: its first eight bytes with their
// letters folded and every byte from its NUL on zero, or 0 for a name of
// more than eight characters (no row's attribute is that long, and none is
// empty). A table's names lie in fields of NameLimit + 1 bytes, so eight
// bytes and the ninth can always be read, whatever follows the NUL.
static_assert(scanner::NameLimit + 1 > 8);
static_assert(std::endian::native == std::endian::little, "a name's first byte is its word's lowest");
constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

// The scanner's name buffers and a table's fields all hold NameLimit + 1
// bytes, so every name the walk compares can be read this way.
inline std::uint64_t NameWord(const char* name) {
  std::uint64_t word;
  std::memcpy(&word, name, sizeof word);
  // Bytes below the first NUL: a zero byte sets its high bit in `zero`
  // (exact up to the first one, which is all that is used).
  const std::uint64_t zero = (word - Ones) & ~word & Highs;
  if (zero == 0 && name[8] != '\0') return 0;
  const std::uint64_t kept = zero == 0 ? ~0ull : (zero ^ (zero - 1)) >> 8;
  word &= kept;
  // 'a' to 'z' lose 0x20; the sums stay within each byte as their high
  // bits are cleared first, and bytes from 0x80 up are left alone.
  const std::uint64_t low = word & ~Highs;
  const std::uint64_t fromA = low + (0x80 - 'a') * Ones;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * Ones;
  const std::uint64_t lower = fromA & ~pastZ & ~word & Highs;
  return word - (lower >> 2);
}

// A name of one to eight capital letters as NameWord gives it.
constexpr std::uint64_t RowWord(const char* attribute) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8 && attribute[i] != '\0'; ++i)
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(attribute[i])) << (8 * i);
  return word;
}

constexpr bool RowWordsFit() {
  for (const DispatchRow& row : kDispatch) {
    int n = 0;
    while (row.attribute[n] != '\0') {
      if (row.attribute[n] < 'A' || row.attribute[n] > 'Z') return false;
      ++n;
    }
    if (n == 0 || n > 8) return false;
  }
  return true;
}
static_assert(RowWordsFit(), "row attributes are one to eight capital letters");

constexpr auto kRowWords = [] {
  std::array<std::uint64_t, std::size(kDispatch)> words{};
  for (std::size_t i = 0; i < std::size(kDispatch); ++i) words[i] = RowWord(kDispatch[i].attribute);
  return words;
}();

// Runs the rows that match each attribute of the table, in table order.
void Dispatch(scanner::MarkupKind markup, const scanner::Table* table) {
  if (AttributeCount(table) == 0) return;  // most tags of a text, <P> above all
  if (!HasRows(markup)) return;
  const char letter = app::UpperAscii(table->name[0]);
  if (letter < 'A' || letter > 'Z') return;
  const RowRange rows = kRowsByLetter[markup][static_cast<std::size_t>(letter - 'A')];
  if (rows.end == 0 || !EqualIgnoringCase(table->name, kDispatch[rows.begin].name)) return;
  for (int i = 0; i < AttributeCount(table) && !walk.ReloadFailed && !StopRequested(); ++i) {
    const std::uint64_t name = NameWord(table->entries[i].name);
    for (std::size_t row = rows.begin; row != rows.end; ++row) {
      if (name == kRowWords[row]) {
        kDispatch[row].check(table, i);
        break;
      }
    }
  }
}

void CheckInstructionFile(const scanner::Table* table, int index, bool found, EntryKind kind) {
  const scanner::AttributeEntry& entry = table->entries[index];
  auto write = [&] { ReportInstructionEntry(table, index, kind); };
  PassVerdictOf(ApplyReportRule(found, CountBoth, write), kind, entry.value, table->name,
                entry.name, walk.MarkupOffset);
}

// A file that may be a picture link file (BOARDNO, PICTURE): its entry,
// then, found in either mode, the picture link file's own entries.
void CheckPictureFile(const scanner::Table* table, int index, bool instruction) {
  const scanner::AttributeEntry& entry = table->entries[index];
  const bool found = FileExists(entry.value);
  if (instruction)
    CheckInstructionFile(table, index, found, EntryKind::File);
  else
    ReportTagFile(table, index, found, CountBoth);
  if (found && IsPictureLinkFile(entry.value)) CheckPICLinks(table->name, entry.name, entry.value);
}

void CheckHotspot() {
  if (!hotspot.HasTextStart) return;  // no HOTSPOT start tag yet in this run
  const char* text = frameindex::document.DocumentText;
  if (text == nullptr) return;
  const std::string target = ReadHotspotText(text + hotspot.HotspotTextStart);
  const bool found = frameindex::FindFrame(target.c_str(), frameindex::frameIndex.FrameIndex,
                                           frameindex::frameIndex.FrameCount) != 0;
  auto write = [&] { ReportHotspotEntry(target.c_str()); };
  PassVerdictOf(ApplyReportRule(found, CountBoth, write), EntryKind::Frame, target, "HOTSPOT", "",
                hotspot.HotspotTagOffset);
}

}  // namespace

std::string ReadHotspotText(const char* place) {
  std::string result;
  const char* text = frameindex::document.DocumentText;
  // The start is an offset kept across frames; it lies in this text only
  // when it is not past its end.
  if (place == nullptr || text == nullptr || place > text + frameindex::document.DocumentLength)
    return result;
  const char opener = scanner::scan.MarkupStartChar;
  const char* end = place;
  while (*end != '\0' && *end != opener && end - place < HotspotTextLimit) ++end;
  result.assign(place, end);
  return result;
}

void CheckBoardFile(const scanner::Table* table, int index) {
  CheckPictureFile(table, index, false);
}

void CheckDisplayAttribute(const scanner::Table* table, int index) {
  const char* name = table->entries[index].name;
  if (EqualIgnoringCase(name, "PICTURE")) {
    CheckPictureFile(table, index, true);
  } else if (EqualIgnoringCase(name, "TEXT") || EqualIgnoringCase(name, "TEXTBLK")) {
    ReferenceEntries entries;
    entries.write = WriteInstructionReferenceEntry;
    entries.table = table;
    entries.index = index;
    entries.tag = table->name;
    entries.attribute = name;
    entries.counters = CountBoth;
    CheckReference(table->entries[index].value, entries);
  }
}

void CheckSoundFile(const scanner::Table* table, int index) {
  CheckInstructionFile(table, index, FileExists(table->entries[index].value), EntryKind::File);
}

void CheckProgramCommand(const scanner::Table* table, int index) {
  const char* command = table->entries[index].value;
  CheckInstructionFile(table, index, FindProgram(ExtractProgramName(command)), EntryKind::Program);
}

void ClearHotspotTextStart() { hotspot = HotspotState{}; }

void CheckFrameElements() {
  for (;;) {
    const char* at = NextMarkup();
    if (at == nullptr) return;
    switch (scanner::scan.FoundMarkupKind) {
      case scanner::MarkupDeclaration:
        scanner::SkipDeclaration(at);
        break;
      case scanner::MarkupInstruction:
        Dispatch(scanner::MarkupInstruction, scanner::ReadInstruction(at));
        break;
      case scanner::MarkupEndTag: {
        const char* name = scanner::ReadEndTag(at);
        if (name == nullptr) break;
        const std::uint64_t word = NameWord(name);
        if (word == RowWord("FRAME") || word == RowWord("FILE")) return;
        if (word == RowWord("HOTSPOT")) {
          hotspot.InHotspot = false;
          if (!hotspot.HotspotHasAction) CheckHotspot();
        }
        break;
      }
      case scanner::MarkupStartTag: {
        const std::uint32_t opener = walk.MarkupOffset;
        const scanner::Table* table = scanner::ReadStartTag(at);
        if (table == nullptr) break;
        const std::uint64_t word = NameWord(table->name);
        if (word == RowWord("HOTSPOT")) {
          hotspot.InHotspot = true;
          hotspot.HotspotHasAction = false;
          hotspot.HasTextStart = true;
          hotspot.HotspotTextStart = TextOffset(scanner::scan.ScanPosition);
          hotspot.HotspotTagOffset = opener;
        } else if (word == RowWord("ACTION")) {
          if (hotspot.InHotspot) hotspot.HotspotHasAction = true;
        } else {
          // A FRAME start tag does not end the walk: a frame without its
          // end tag is followed into the next one.
          Dispatch(scanner::MarkupStartTag, table);
        }
        break;
      }
      default:
        break;
    }
    if (!Advanced()) return;
  }
}

}  // namespace checks
