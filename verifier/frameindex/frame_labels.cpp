// The by-label table of the current frame index.
//
// CompareLabels finds two labels equal exactly when they agree up to the
// first NUL of either or up to LabelCompareLength bytes, whichever comes
// first: so equal labels are equal byte strings once each is cut there, and
// the table hashes and compares those cut strings. A cut label is laid in a
// buffer of whole words, zeros behind it, so that it is hashed, ordered and
// compared a word at a time.
#include "verifier/frameindex/frame_labels.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace frameindex {

FrameLabelTable frameLabels;

namespace {

static_assert(std::endian::native == std::endian::little,
              "the first byte of a label is the lowest of its word");
static_assert(offsetof(FrameIndexRecord, label) == 0);

constexpr std::uint32_t IndexBits = 0xFFFFu;
constexpr std::uint32_t TagBits = 0xFFFF0000u;
constexpr int LabelField = LabelLimit + 1;
constexpr int HeadSize = sizeof FrameLabelSlot::head;

// Room for a key cut one byte past the field (which then matches nothing),
// in whole words.
constexpr int CutBytes = (LabelField + 1 + 7) / 8 * 8;
struct alignas(8) Cut {
  char bytes[CutBytes];
};

int CompareLength(int labelCompareLength) { return static_cast<std::uint16_t>(labelCompareLength); }

std::uint64_t Word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t HalfWord(const char* p) {
  std::uint32_t half;
  std::memcpy(&half, p, sizeof half);
  return half;
}

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

// The low bytes bytes of a word (fewer than eight).
std::uint64_t LowBytes(int bytes) { return (std::uint64_t{1} << (8 * bytes)) - 1; }

// A word with its ASCII letters in upper case (app::UpperAscii on each
// byte): a byte below 0x80 between 'a' and 'z' loses its 0x20.
std::uint64_t UpperWord(std::uint64_t w) {
  const std::uint64_t low = w & (0x7F * Ones);
  const std::uint64_t fromA = low + (0x80 - 'a') * Ones;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * Ones;
  return w ^ (((fromA & ~pastZ & ~w) & Highs) >> 2);
}

// A record's label as CompareLabels over n bytes looks at it, cut at its
// NUL or at cutLimit (n, no more than the field), into cut with zeros
// behind. Read a word at a time within the record, whose label is its
// first field. Returns the length of the cut.
int CutRecordLabel(Cut& cut, const FrameIndexRecord& record, int cutLimit) {
  static_assert(CutBytes <= sizeof(FrameIndexRecord), "every word read lies in the record");
  const char* base = reinterpret_cast<const char*>(&record);
  std::memset(cut.bytes, 0, sizeof cut.bytes);
  for (int i = 0; i < cutLimit; i += 8) {
    std::uint64_t w = Word(base + i);
    // The lowest byte this marks is the first zero byte exactly.
    const std::uint64_t zero = (w - Ones) & ~w & Highs;
    int end = zero != 0 ? i + std::countr_zero(zero) / 8 : i + 8;
    if (end > cutLimit) end = cutLimit;
    if (end < i + 8) {
      w &= LowBytes(end - i);
      std::memcpy(cut.bytes + i, &w, sizeof w);
      return end;
    }
    std::memcpy(cut.bytes + i, &w, sizeof w);
  }
  return cutLimit;
}

constexpr std::uint64_t HashStep = 0xD6E8FEB86659FD93ull;

std::uint64_t HashSeed(int length) {
  return 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(length + 1);
}

// CompareLabels' sign for two cut labels: the first byte that differs
// decides, as a signed number, and a label's end is its zero byte.
int CompareCuts(const Cut& a, int aLength, const Cut& b, int bLength) {
  const int longer = aLength > bLength ? aLength : bLength;
  for (int i = 0; i < longer; i += 8) {
    const std::uint64_t differ = Word(a.bytes + i) ^ Word(b.bytes + i);
    if (differ == 0) continue;
    const int at = i + std::countr_zero(differ) / 8;
    return static_cast<signed char>(a.bytes[at]) - static_cast<signed char>(b.bytes[at]);
  }
  return 0;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Labels share long prefixes (F1, F10, F100 ...); every word is folded in
// by a multiply, and the whole once through a full mix.
inline std::uint64_t HashCut(const Cut& cut, int length) {
  std::uint64_t h = HashSeed(length);
  for (int i = 0; i < length; i += 8) h = (h ^ Word(cut.bytes + i)) * HashStep;
  return Mix(h);
}

// A key as CompareLabels over n bytes looks at it, counted no further than
// limit, into cut with zeros behind; its letters folded to upper case with
// fold. Returns the length of the cut, with *hash as HashCut gives it, the
// key's words folded and hashed in one pass.
int CutKey(Cut& cut, const char* key, int limit, bool fold, std::uint64_t* hash) {
  std::memset(cut.bytes, 0, sizeof cut.bytes);
  const int length = static_cast<int>(::strnlen(key, static_cast<std::size_t>(limit)));
  std::memcpy(cut.bytes, key, static_cast<std::size_t>(length));
  std::uint64_t h = HashSeed(length);
  for (int i = 0; i < length; i += 8) {
    std::uint64_t w = Word(cut.bytes + i);
    if (fold) {
      w = UpperWord(w);
      std::memcpy(cut.bytes + i, &w, sizeof w);
    }
    h = (h ^ w) * HashStep;
  }
  *hash = Mix(h);
  return length;
}

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) & TagBits; }

// The hash's low half scaled onto the slots, so the table may be exactly
// twice the records rather than the next power of two.
std::uint32_t HomeOf(std::uint64_t hash, int size) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFull) * static_cast<std::uint64_t>(size)) >>
                                    32);
}

// Whether the record at record, whose label starts with the head of cut,
// has cut (of length bytes, at least a head long) for its cut label: the
// bytes behind the head agree, and the record's label ends there too or is
// cut there. Read a word at a time within the record, whose label is its
// first field; bytes past the cut are masked off.
bool RestMatches(const FrameIndexRecord& record, const Cut& cut, int length, int cutLimit) {
  const char* label = reinterpret_cast<const char*>(&record);
  static_assert(LabelField - 1 + 8 <= sizeof(FrameIndexRecord),
                "a word read from before the field's end stays in the record");
  for (int i = HeadSize; i < length; i += 8) {
    std::uint64_t differ = Word(label + i) ^ Word(cut.bytes + i);
    if (length - i < 8) differ &= LowBytes(length - i);
    if (differ != 0) return false;
  }
  return length == cutLimit || label[length] == '\0';
}

}  // namespace

void ForgetFrameLabelTable() { frameLabels = FrameLabelTable{}; }

// One pass: the order is checked as the runs of equal labels are found,
// and a table for records out of order is thrown away, since the search
// may miss a label there and its answer is the one to give.
FrameLabelSlots DeriveFrameLabelSlots(const FrameIndexRecord* records, int count,
                                      int compareLength) {
  FrameLabelSlots slots;
  if (records == nullptr || count <= 0 || static_cast<std::uint32_t>(count) >= IndexBits)
    return slots;
  const int n = CompareLength(compareLength);
  const int cutLimit = n < LabelField ? n : LabelField;
  const int size = 2 * count;
  static_assert(alignof(FrameLabelSlot) <= alignof(std::max_align_t));
  FrameLabelSlotBlock slot(
      static_cast<FrameLabelSlot*>(std::calloc(static_cast<std::size_t>(size), sizeof(FrameLabelSlot))));
  if (!slot) return slots;
  Cut cuts[2];
  int lengths[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    Cut& cut = cuts[i & 1];
    const int length = CutRecordLabel(cut, records[i], cutLimit);
    // Past its field a label ends only at its NUL; one without would be
    // compared with whatever lies behind it, which no table can stand for.
    if (length == LabelField && n > LabelField) return FrameLabelSlots{};
    lengths[i & 1] = length;
    if (i > 0) {
      const int order = CompareCuts(cuts[(i - 1) & 1], lengths[(i - 1) & 1], cut, length);
      if (order > 0) return FrameLabelSlots{};
      if (order == 0) continue;
    }
    const std::uint64_t hash = HashCut(cut, length);
    std::uint32_t at = HomeOf(hash, size);
    while (slot[at].entry != 0) at = at + 1 == static_cast<std::uint32_t>(size) ? 0 : at + 1;
    slot[at].entry = TagOf(hash) | static_cast<std::uint32_t>(i + 1);
    std::memcpy(slot[at].head, cut.bytes, HeadSize);
  }
  slots.slot = std::move(slot);
  slots.size = size;
  return slots;
}

void UseFrameLabelSlots(const FrameLabelSlots& slots, const FrameIndexRecord* records, int count,
                        int compareLength) {
  ForgetFrameLabelTable();
  frameLabels.records = records;
  frameLabels.count = count;
  frameLabels.compareLength = compareLength;
  if (!slots.slot || records == nullptr || count <= 0) return;
  frameLabels.slot = slots.slot.get();
  frameLabels.size = slots.size;
}

void DeriveFrameLabelTable() {
  ForgetFrameLabelTable();
  FrameLabelSlots slots = DeriveFrameLabelSlots(frameIndex.FrameIndex, frameIndex.FrameCount,
                                                frameIndex.LabelCompareLength);
  UseFrameLabelSlots(slots, frameIndex.FrameIndex, frameIndex.FrameCount,
                     frameIndex.LabelCompareLength);
  frameLabels.owned = std::move(slots.slot);
}

// Every cut record label fits its field; a key cut longer than that
// matches none of them.
const FrameIndexRecord* FindLabelInSlots(const FrameLabelSlot* slot, int size,
                                         const FrameIndexRecord* records, int compareLength,
                                         const char* key, bool fold) {
  const int n = CompareLength(compareLength);
  const int cutLimit = n < LabelField ? n : LabelField;
  Cut cut;
  std::uint64_t hash;
  const int length = CutKey(cut, key, n < LabelField + 1 ? n : LabelField + 1, fold, &hash);
  if (length > LabelField) return nullptr;
  const std::uint32_t tag = TagOf(hash);
  const std::uint64_t head = Word(cut.bytes);
  const std::uint32_t headEnd = HalfWord(cut.bytes + 8);
  static_assert(HeadSize == 12);
  const auto slots = static_cast<std::uint32_t>(size);
  // At most half the slots are taken, so a probe always meets an empty one.
  for (std::uint32_t at = HomeOf(hash, size);; at = at + 1 == slots ? 0 : at + 1) {
    const FrameLabelSlot& s = slot[at];
    if (s.entry == 0) return nullptr;
    if ((s.entry & TagBits) != tag || Word(s.head) != head || HalfWord(s.head + 8) != headEnd)
      continue;
    const FrameIndexRecord& record = records[(s.entry & IndexBits) - 1];
    // Equal heads with the key's end inside them: the labels are equal.
    if (length < HeadSize || RestMatches(record, cut, length, cutLimit)) return &record;
  }
}

const FrameIndexRecord* FindLabelInTable(const char* key) {
  return FindLabelInSlots(frameLabels.slot, frameLabels.size, frameLabels.records,
                          frameLabels.compareLength, key, false);
}

}  // namespace frameindex
