// The frame index block and its build: the FRAME tags of a text, their
// labels and places, sorted by label and written to the index file.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/dialog.h"
#include "verifier/support/support.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/document_source.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frame_skim.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/load_stamps.h"
#include "verifier/frameindex/scanner_state_keeper.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace frameindex {

Document document;
FrameIndexState frameIndex;

namespace {

// The records of the last build whose reading of its text showed no box,
// as the build left them, and the text they came from; what a read-back
// of the index file just written is compared with.
struct CleanBuild {
  std::unique_ptr<FrameIndexRecord[]> records;
  int count = -1;
  int labelCompareLength = 0;
  const char* text = nullptr;
};
CleanBuild cleanBuild;

}  // namespace

// 1 with a zero-filled block of 100 records, 0 when there is no memory. A
// block that already exists is kept: its capacity only ever grows.
int InitFrameIndex() {
  if (frameIndex.FrameIndexBlock != nullptr) return 1;
  void* block = std::calloc(CapacityStep, RecordSize);
  if (block == nullptr) return 0;
  frameIndex.FrameIndexBlock = static_cast<FrameIndexRecord*>(block);
  frameIndex.FrameIndex = frameIndex.FrameIndexBlock;
  frameIndex.FrameIndexCapacity = CapacityStep;
  return 1;
}

// The records FrameIndex may point at while a kept document is current are
// that document's own: a build or a read must never write into them.
int EnsureFrameIndex() {
  if (frameIndex.FrameIndexBlock == nullptr) return InitFrameIndex();
  frameIndex.FrameIndex = frameIndex.FrameIndexBlock;
  return 1;
}

int GrowFrameIndex() { return ReserveFrameIndex(frameIndex.FrameIndexCapacity + CapacityStep); }

// The capacity stays a multiple of 100, as a growth of 100 at a time would
// leave it, reached in one move of the block instead of one a step.
int ReserveFrameIndex(int records) {
  FrameIndexRecord* const old = frameIndex.FrameIndexBlock;
  if (old == nullptr) return 0;
  if (records <= frameIndex.FrameIndexCapacity) return 1;
  const int capacity = (records + CapacityStep - 1) / CapacityStep * CapacityStep;
  if (capacity > CapacityLimit) return 0;
  void* block = std::realloc(old, static_cast<std::size_t>(capacity) * RecordSize);
  if (block == nullptr) return 0;
  if (frameNumbers.records == old) ForgetFrameNumberTable();
  if (frameLabels.records == old) ForgetFrameLabelTable();
  frameIndex.FrameIndexBlock = static_cast<FrameIndexRecord*>(block);
  if (frameIndex.FrameIndex == old) frameIndex.FrameIndex = frameIndex.FrameIndexBlock;
  frameIndex.FrameIndexCapacity = capacity;
  return 1;
}

// CompareChars over LabelCompareLength characters, written out because the
// sort and every label look-up spend their time here: bytes as signed
// numbers, the NUL taking part as 0, the first difference deciding.
int CompareLabels(const void* a, const void* b) {
  const auto* x = static_cast<const signed char*>(a);
  const auto* y = static_cast<const signed char*>(b);
  const int n = static_cast<std::uint16_t>(frameIndex.LabelCompareLength);
  for (int i = 0; i < n; ++i) {
    const int cx = x[i];
    const int cy = y[i];
    if (cx != cy) return cx - cy;
    if (cx == 0) return 0;
  }
  return 0;
}

namespace {

// Stores the skim's records as the scanner's search would have: the block
// grown as its growth at each full 100 leaves it, room for one more than
// the count, and the 32,000th record fails as there.
int StoreSkimmedFrames(const SkimmedFrames& skim) {
  const int count = static_cast<int>(skim.records.size());
  if (count >= CapacityLimit) {
    if (!ReserveFrameIndex(CapacityLimit)) return -1;
    std::memcpy(frameIndex.FrameIndex, skim.records.data(), CapacityLimit * sizeof(FrameIndexRecord));
    return -1;
  }
  if (!ReserveFrameIndex(count + 1)) return -1;
  if (count > 0)
    std::memcpy(frameIndex.FrameIndex, skim.records.data(),
                static_cast<std::size_t>(count) * sizeof(FrameIndexRecord));
  return count;
}

// Stores the records of the FRAME tags of text in document order. Returns
// their count, or -1 when the block cannot grow past a full 100. A text the
// skim reads through holds no markup the scanner would complain of, and
// the search would leave nothing but the records and its cursor: the skim
// gives both. Any other text is read by the scanner, warnings and all.
int CollectFrames(const char* text) {
  ScannerStateKeeper keeper;
  const std::size_t length = text == document.DocumentText
                                 ? document.DocumentLength
                                 : std::strlen(text);
  SkimmedFrames skim;
  try {
    skim = SkimFramesOf(text, length, CapacityLimit);
  } catch (const std::bad_alloc&) {
    skim.plain = false;  // the scanner needs no memory of its own
  }
  if (skim.plain) {
    scanner::scan.ScanPosition = text + skim.end;
    return StoreSkimmedFrames(skim);
  }
  scanner::scan.ScanPosition = text;
  int n = 0;
  while (const scanner::Table* tag = scanner::FindStartTag(scanner::scan.ScanPosition, "FRAME")) {
    FrameIndexRecord& record = frameIndex.FrameIndex[n];
    std::memset(&record, 0, sizeof record);
    record.offset = static_cast<std::int32_t>(scanner::scan.LastTagStart - text);
    record.number = static_cast<std::int16_t>(n);
    // CopyChars over LabelLimit characters and UpperCaseInPlace, in one
    // pass; the record's NUL and the bytes behind it are the memset's.
    if (const char* label = scanner::FindAttribute("LABEL", tag)) {
      for (int i = 0; i < LabelLimit && label[i] != '\0'; ++i) {
        const char c = label[i];
        record.label[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    ++n;
    // Grown the moment it is full, so the 32,000th frame already fails.
    if (n == frameIndex.FrameIndexCapacity && !GrowFrameIndex()) return -1;
  }
  return n;
}

// CompareLabels decided on one word (8 bytes) of each label: true, with the
// result, when the labels differ or x's ends within it. Below the first NUL
// of a word the zero-byte test is exact, and labels that agree up to a NUL
// are equal, so the first byte that differs or ends x's label decides as
// CompareLabels' byte loop would.
static_assert(std::endian::native == std::endian::little,
              "the first byte of a label is the lowest of its word");

inline bool DecideOnWord(std::uint64_t x, std::uint64_t y, int& result) {
  const std::uint64_t differ = x ^ y;
  const std::uint64_t ends = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
  if ((differ | ends) == 0) return false;
  const int d = differ != 0 ? std::countr_zero(differ) / 8 : 8;
  const int e = ends != 0 ? std::countr_zero(ends) / 8 : 8;
  result = e < d ? 0
                 : static_cast<signed char>(x >> (8 * d)) - static_cast<signed char>(y >> (8 * d));
  return true;
}

// CompareLabels over two records' labels from byte i on, where all 65
// bytes may be read: word by word, then byte by byte past the last whole
// word that LabelCompareLength takes in.
int CompareRecordLabelsFrom(const char* a, const char* b, int i) {
  const int n = static_cast<std::uint16_t>(frameIndex.LabelCompareLength);
  for (; i + 8 <= n && i + 8 <= LabelLimit; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    int result;
    if (DecideOnWord(x, y, result)) return result;
  }
  for (; i < n; ++i) {
    const int cx = static_cast<signed char>(a[i]);
    const int cy = static_cast<signed char>(b[i]);
    if (cx != cy) return cx - cy;
    if (cx == 0) return 0;
  }
  return 0;
}

// What the sort moves: a record's address with the first 16 bytes of its
// label beside it, as two numbers whose order is CompareLabels' order. The
// partition scans walk the keys in order, so most comparisons are decided
// by two comparisons of numbers, without reaching into the records.
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
  const FrameIndexRecord* record;
};
constexpr int KeyHead = 16;
// A NUL as a key holds it. Bytes compare as signed numbers, so each has its
// sign bit flipped for the key to compare unsigned.
constexpr std::uint64_t KeyEnd = 0x80;

// Eight bytes of a label from i on, the first the highest. A NUL, every
// byte behind it, and every byte past LabelCompareLength count as NULs:
// the comparison ends there. ended tells whether it has.
std::uint64_t KeyWord(const char* label, int i, int length, bool& ended) {
  if (ended) return 0x8080808080808080ull;
  std::uint64_t word;
  std::memcpy(&word, label + i, 8);  // the first byte the lowest
  std::uint64_t kept = ~0ull;        // the bytes before the end, as 0xFF
  const std::uint64_t nul = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  int end = nul != 0 ? std::countr_zero(nul) / 8 : 8;
  if (length - i < end) end = length - i < 0 ? 0 : length - i;
  if (end < 8) {
    kept = end == 0 ? 0 : ~0ull >> (64 - 8 * end);
    ended = true;
  }
  return __builtin_bswap64((word & kept) ^ 0x8080808080808080ull);
}

int CompareKeys(const void* a, const void* b) {
  const auto& x = *static_cast<const SortKey*>(a);
  const auto& y = *static_cast<const SortKey*>(b);
  if (x.high != y.high) return x.high < y.high ? -1 : 1;
  if (x.low != y.low) return x.low < y.low ? -1 : 1;
  // The same 16 bytes: equal labels when they end within them.
  if ((x.low & 0xFF) == KeyEnd) return 0;
  return CompareRecordLabelsFrom(x.record->label, y.record->label, KeyHead);
}

// Puts keys in label order, equal labels in no particular order. The keys'
// 16 bytes are sorted a byte at a time from the last, as numbers, passing
// over the bytes in which all keys agree (labels mostly differ in a few);
// keys alike in all 16 whose labels go on are then ordered by the rest.
void SortKeysByLabel(SortKey* keys, std::size_t count) {
  auto byLabel = [](const SortKey& a, const SortKey& b) { return CompareKeys(&a, &b) < 0; };
  std::unique_ptr<SortKey[]> spare(new (std::nothrow) SortKey[count]);
  if (!spare) {
    std::sort(keys, keys + count, byLabel);
    return;
  }
  constexpr int Bytes = 2 * 8;
  auto digit = [](const SortKey& key, int pass) {
    const std::uint64_t word = pass < 8 ? key.low : key.high;
    return static_cast<unsigned>(word >> (8 * (pass % 8))) & 0xFF;
  };
  std::unique_ptr<std::uint32_t[]> counts(new (std::nothrow) std::uint32_t[Bytes * 256]());
  if (!counts) {
    std::sort(keys, keys + count, byLabel);
    return;
  }
  // The bytes in which some keys differ: the others need neither counts
  // nor a pass.
  std::uint64_t allHigh = ~0ull, anyHigh = 0, allLow = ~0ull, anyLow = 0;
  for (std::size_t i = 0; i < count; ++i) {
    allHigh &= keys[i].high;
    anyHigh |= keys[i].high;
    allLow &= keys[i].low;
    anyLow |= keys[i].low;
  }
  int passes[Bytes];
  int used = 0;
  for (int pass = 0; pass < Bytes; ++pass) {
    const std::uint64_t differ = pass < 8 ? allLow ^ anyLow : allHigh ^ anyHigh;
    if (((differ >> (8 * (pass % 8))) & 0xFF) != 0) passes[used++] = pass;
  }
  for (std::size_t i = 0; i < count; ++i)
    for (int k = 0; k < used; ++k) ++counts[passes[k] * 256 + digit(keys[i], passes[k])];
  SortKey* from = keys;
  SortKey* to = spare.get();
  for (int k = 0; k < used; ++k) {
    const int pass = passes[k];
    std::uint32_t* const c = &counts[pass * 256];
    std::uint32_t at = 0;
    for (int d = 0; d < 256; ++d) {
      const std::uint32_t n = c[d];
      c[d] = at;
      at += n;
    }
    for (std::size_t i = 0; i < count; ++i) to[c[digit(from[i], pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::memcpy(keys, from, count * sizeof(SortKey));
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && keys[j].high == keys[i].high && keys[j].low == keys[i].low) ++j;
    if (j - i > 1 && (keys[i].low & 0xFF) != KeyEnd) std::sort(keys + i, keys + j, byLabel);
    i = j;
  }
}

// Where the record sort leaves records whose labels are equal depends on
// the whole run of its comparisons. It compares nothing but the labels'
// order, so the same sort over the labels' ranks (equal labels, equal
// ranks) makes the very same moves, each comparison one of two numbers.
struct RankedPlace {
  std::uint32_t rank;
  std::uint32_t place;  // of the record before the sort
};

// Points keys, which hold the records in label order, at the order the
// record sort gives; false without memory, nothing changed then.
bool OrderEqualLabelsAsTheRecordSort(SortKey* keys, const FrameIndexRecord* records,
                                     std::size_t count) {
  std::unique_ptr<RankedPlace[]> ranked(new (std::nothrow) RankedPlace[count]);
  if (!ranked) return false;
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && CompareKeys(&keys[i - 1], &keys[i]) != 0) ++rank;
    const auto place = static_cast<std::uint32_t>(keys[i].record - records);
    ranked[place] = RankedPlace{rank, place};
  }
  app::SortRecordsBy(ranked.get(), static_cast<win::DWORD>(count), sizeof(RankedPlace), 0,
                     [](const void* a, const void* b) {
                       const auto x = static_cast<const RankedPlace*>(a)->rank;
                       const auto y = static_cast<const RankedPlace*>(b)->rank;
                       return x < y ? -1 : x > y ? 1 : 0;
                     });
  for (std::size_t i = 0; i < count; ++i) keys[i].record = &records[ranked[i].place];
  return true;
}

// Sorts the records by label, in the order the record sort of the records
// themselves gives, which is what is done without memory for the keys.
// Small keys are sorted and the records then moved once. Labels mostly
// differ, and then their order alone is the record sort's, whatever sort
// finds it; only where two are equal must the record sort's own moves be
// followed.
void SortByLabel(FrameIndexRecord* records, int n) {
  if (n < 2) return;
  const auto count = static_cast<std::size_t>(n);
  std::unique_ptr<SortKey[]> keys(new (std::nothrow) SortKey[count]);
  if (!keys) {
    app::SortRecords(records, static_cast<win::DWORD>(n), RecordSize, 0, CompareLabels);
    return;
  }
  const int length = static_cast<std::uint16_t>(frameIndex.LabelCompareLength);
  auto fill = [&] {
    for (std::size_t i = 0; i < count; ++i) {
      bool ended = false;
      keys[i].high = KeyWord(records[i].label, 0, length, ended);
      keys[i].low = KeyWord(records[i].label, 8, length, ended);
      keys[i].record = &records[i];
    }
  };
  fill();
  SortKeysByLabel(keys.get(), count);
  bool equal = false;
  for (std::size_t i = 1; i < count && !equal; ++i)
    equal = CompareKeys(&keys[i - 1], &keys[i]) == 0;
  if (equal && !OrderEqualLabelsAsTheRecordSort(keys.get(), records, count)) {
    fill();
    app::SortRecordsBy(keys.get(), static_cast<win::DWORD>(n), sizeof(SortKey), 0,
                       [](const void* a, const void* b) { return CompareKeys(a, b); });
  }
  // Each record goes to its place along the cycles of the order, so only
  // one record is ever held aside; a key is pointed back at its own place
  // once that place is filled.
  for (std::size_t i = 0; i < count; ++i) {
    if (keys[i].record == &records[i]) continue;
    const FrameIndexRecord held = records[i];
    std::size_t at = i;
    for (;;) {
      const auto from = static_cast<std::size_t>(keys[at].record - records);
      keys[at].record = &records[at];
      if (from == i) {
        records[at] = held;
        break;
      }
      records[at] = records[from];
      at = from;
    }
  }
}

}  // namespace

// Returns the number of frames indexed: 0 for a text without frames (its
// index file is written all the same) and on failure. When the block
// cannot grow, FrameCount is left as it was and the records hold no
// meaning; when the index file cannot be written, the new index is in
// memory and the file at its name is as it was.
int BuildFrameIndex(char* text, const char* ideName) {
  if (text == nullptr || ideName == nullptr || !EnsureFrameIndex()) return 0;
  ForgetFrameNumberTable();
  ForgetFrameLabelTable();
  cleanBuild = CleanBuild{};
  const unsigned long boxes = scanner::MarkupBoxesShown();
  const int n = CollectFrames(text);
  if (n < 0) return 0;
  frameIndex.LabelCompareLength = LabelLimit;
  frameIndex.FrameCount = static_cast<std::int16_t>(n);
  SortByLabel(frameIndex.FrameIndex, n);
  if (scanner::MarkupBoxesShown() == boxes) {
    cleanBuild.records.reset(new (std::nothrow) FrameIndexRecord[n > 0 ? n : 1]);
    if (cleanBuild.records) {
      std::memcpy(cleanBuild.records.get(), frameIndex.FrameIndex,
                  static_cast<std::size_t>(n) * sizeof(FrameIndexRecord));
      cleanBuild.count = n;
      cleanBuild.labelCompareLength = frameIndex.LabelCompareLength;
      cleanBuild.text = text;
    }
  }
  DeriveFrameNumberTable();
  WarnDuplicateLabels();
  // The language server's loads leave no file behind.
  if (documentSource.indexInMemory) return n;
  const std::string indexName = IndexFileName(ideName);
  // The stamp goes on the new file before it takes the index's name; the
  // box that says it could not be read still comes once the file is there.
  IndexStamp stamp;
  const bool stamped = ReadIdeStamp(ideName, &stamp) != 0;
  if (!WriteIndexFile(indexName.c_str(), frameIndex.FrameIndex, n, stamped ? &stamp : nullptr))
    return 0;
  if (!stamped) ShowStampReadError(stamp);
  ForgetLoadStamp(indexName.c_str());
  return n;
}

// The build read every item of the text and showed no box, and the
// records are the very ones it made: every record's tag is where it says
// with its label, the numbers follow the tags, and no FRAME tag follows
// the last, so checking the text again would only find that out, boxes
// and all, and it would show none. Asked once per build.
void ForgetCleanBuild() { cleanBuild = CleanBuild{}; }

bool IndexIsCleanBuildOf(const char* text) {
  CleanBuild build = std::move(cleanBuild);
  ForgetCleanBuild();
  return build.records && text != nullptr && build.text == text &&
         build.count == frameIndex.FrameCount &&
         build.labelCompareLength == frameIndex.LabelCompareLength &&
         (build.count == 0 ||
          (frameIndex.FrameIndex != nullptr &&
           std::memcmp(build.records.get(), frameIndex.FrameIndex,
                       static_cast<std::size_t>(build.count) * sizeof(FrameIndexRecord)) == 0));
}

// One box for every record whose label repeats the one before it, so three
// equal labels give two; frames without a label never count.
void WarnDuplicateLabels() {
  const FrameIndexRecord* records = frameIndex.FrameIndex;
  if (records == nullptr) return;
  for (int k = 1; k < frameIndex.FrameCount; ++k) {
    if (records[k].label[0] == '\0') continue;
    if (CompareRecordLabelsFrom(records[k].label, records[k - 1].label, 0) != 0) continue;
    std::string text = "\"";
    text += records[k].label;
    text += "\" is a duplicate frame label.\rThis may cause referencing errors.";
    win::MessageBox(nullptr, text.c_str(), "Duplicate Frame Label", win::MB_OK);
  }
}

// Leaves the state of a program that has loaded nothing and has no block.
void ResetFrameIndex() {
  ForgetDocuments();
  ForgetFrameNumberTable();
  ForgetFrameLabelTable();
  std::free(frameIndex.FrameIndexBlock);
  frameIndex = FrameIndexState{};
  cleanBuild = CleanBuild{};
}

}  // namespace frameindex
