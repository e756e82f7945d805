// Whether an index that is current by its stamp is also its text's index.
// A DOS stamp has two-second steps, so a document edited just after its
// index was built keeps the index's stamp; the text itself must agree.
// One tag is read a frame, where a build reads them all.
#include <cstdint>
#include <cstring>
#include <new>
#include <memory>
#include <optional>

#include "verifier/frameindex/frame_skim.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/scanner_state_keeper.h"
#include "verifier/scanner/scanner.h"
#include "verifier/support/support.h"

namespace frameindex {

namespace {

// The tag's LABEL (none is an empty one) against a stored label, as the
// index keeps labels: the first length characters, ignoring ASCII case.
bool SameLabel(const char* value, const char* label, int length) {
  if (value == nullptr) value = "";
  for (int i = 0; i < length; ++i) {
    const char a = app::UpperAscii(value[i]);
    if (a != app::UpperAscii(label[i])) return false;
    if (a == '\0') return true;
  }
  return true;
}

// Whether the bytes at p read as the opening of a FRAME start tag: '<', the
// name in any case, and a character that ends a name. Looked at before the
// scanner reads anything, so that an offset into the middle of some other
// markup raises no warning of its own.
bool FrameTagAt(const char* p) {
  static const char name[] = "FRAME";
  if (p[0] != '<') return false;
  for (int i = 0; i < 5; ++i)
    if (app::UpperAscii(p[1 + i]) != name[i]) return false;
  return !scanner::IsNameChar(static_cast<unsigned char>(p[6]));
}

// Whether the bytes a FRAME start tag must start with occur after place:
// only where they do (in a comment, say) does the scanner decide whether
// a tag follows, reading the rest of the text as a build would.
bool FrameTagMayFollow(const char* place) {
  for (const char* p = std::strchr(place, '<'); p != nullptr; p = std::strchr(p + 1, '<'))
    if (FrameTagAt(p)) return true;
  return false;
}

bool IsFrameTable(const scanner::Table& table) {
  static const char name[] = "FRAME";
  for (int i = 0; i < 6; ++i)
    if (app::UpperAscii(table.name[i]) != name[i]) return false;
  return true;
}

}  // namespace

bool IndexMatchesText(const char* text, win::DWORD length) {
  const FrameIndexRecord* records = frameIndex.FrameIndex;
  const int count = frameIndex.FrameCount;
  if (text == nullptr || count < 0 || (count > 0 && records == nullptr)) return false;
  const int labelLength = static_cast<std::uint16_t>(frameIndex.LabelCompareLength);

  // The records are stored by label; the text is walked by number.
  std::unique_ptr<std::int32_t[]> byNumber(new (std::nothrow) std::int32_t[count > 0 ? count : 1]);
  if (!byNumber) return false;
  for (int k = 0; k < count; ++k) byNumber[k] = -1;
  for (int i = 0; i < count; ++i) {
    const int number = records[i].number;
    if (number < 0 || number >= count || byNumber[number] >= 0) return false;
    byNumber[number] = i;
  }

  // A tag the skim reads with certainty is read as the scanner reads it,
  // without its tables and buffers; the scanner, and the keeping of its
  // state, only for the others.
  std::optional<ScannerStateKeeper> keeper;
  const char* behindLast = text;
  long long previous = -1;
  for (int k = 0; k < count; ++k) {
    const FrameIndexRecord& record = records[byNumber[k]];
    const long long offset = record.offset;
    if (offset <= previous || offset >= static_cast<long long>(length)) return false;
    previous = offset;
    const char* at = text + offset;
    if (!FrameTagAt(at)) return false;
    FrameIndexRecord skimmed;
    if (const char* behind = SkimFrameTag(at, &skimmed)) {
      if (!SameLabel(skimmed.label, record.label, labelLength)) return false;
      behindLast = behind;
      continue;
    }
    if (!keeper) keeper.emplace();
    const scanner::Table* tag = scanner::ReadStartTag(at);
    if (!IsFrameTable(*tag) || scanner::scan.LastTagStart != at) return false;
    if (!SameLabel(scanner::FindAttribute("LABEL", tag), record.label, labelLength)) return false;
    behindLast = scanner::scan.ScanPosition;
  }
  scanner::scan.ScanPosition = behindLast;  // where reading the tags leaves the cursor
  if (!FrameTagMayFollow(behindLast)) return true;
  if (!keeper) keeper.emplace();
  return scanner::FindStartTag(behindLast, "FRAME") == nullptr;
}

}  // namespace frameindex
