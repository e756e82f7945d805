// The by-label table of the current frame index.
//
// CompareLabels finds two labels equal exactly when they agree up to the
// first NUL of either or up to LabelCompareLength bytes, whichever comes
// first: so equal labels are equal byte strings once each is cut there, and
// the table hashes and compares those cut strings.
#include "verifier/frameindex/frame_labels.h"

#include <cstring>
#include <new>
#include <utility>

namespace frameindex {

FrameLabelTable frameLabels;

namespace {

constexpr std::uint32_t IndexBits = 0xFFFFu;
constexpr std::uint32_t TagBits = 0xFFFF0000u;
constexpr int LabelField = LabelLimit + 1;

int CompareLength(int labelCompareLength) { return static_cast<std::uint16_t>(labelCompareLength); }

// The bytes of s that CompareLabels over n bytes looks at before it stops,
// counted no further than limit.
int CutLength(const char* s, int n, int limit) {
  const int end = n < limit ? n : limit;
  int i = 0;
  while (i < end && s[i] != '\0') ++i;
  return i;
}

// CompareLabels over n bytes; only ever given labels that end within their
// field or within n bytes.
int CompareOver(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int ca = static_cast<signed char>(a[i]);
    const int cb = static_cast<signed char>(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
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

// Labels share long prefixes (F1, F10, F100 ...), so every word of the cut
// label goes through a full mix.
std::uint64_t HashLabel(const char* bytes, int length) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(length + 1);
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = Mix(h ^ word);
  }
  if (i < length) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, static_cast<std::size_t>(length - i));
    h = Mix(h ^ word);
  }
  return h;
}

constexpr int HeadSize = sizeof FrameLabelSlot::head;

// The first HeadSize bytes of a cut label of length bytes, zeros behind.
void PutHead(char (&head)[HeadSize], const char* label, int length) {
  std::memset(head, 0, sizeof head);
  std::memcpy(head, label, static_cast<std::size_t>(length < HeadSize ? length : HeadSize));
}

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) & TagBits; }

// The hash's low half scaled onto the slots, so the table may be exactly
// twice the records rather than the next power of two.
std::uint32_t HomeOf(std::uint64_t hash, int size) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFull) * static_cast<std::uint64_t>(size)) >>
                                    32);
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
  // Past its field a label ends only at its NUL; one without would be
  // compared with whatever lies behind it, which no table can stand for.
  if (n > LabelField)
    for (int i = 0; i < count; ++i)
      if (std::memchr(records[i].label, '\0', LabelField) == nullptr) return slots;
  const int size = 2 * count;
  std::unique_ptr<FrameLabelSlot[]> slot(new (std::nothrow) FrameLabelSlot[size]);
  if (!slot) return slots;
  std::memset(slot.get(), 0, static_cast<std::size_t>(size) * sizeof(FrameLabelSlot));
  for (int i = 0; i < count; ++i) {
    const char* label = records[i].label;
    if (i > 0) {
      const int order = CompareOver(records[i - 1].label, label, n);
      if (order > 0) return slots;
      if (order == 0) continue;
    }
    const int length = CutLength(label, n, LabelField);
    const std::uint64_t hash = HashLabel(label, length);
    std::uint32_t at = HomeOf(hash, size);
    while (slot[at].entry != 0) at = at + 1 == static_cast<std::uint32_t>(size) ? 0 : at + 1;
    slot[at].entry = TagOf(hash) | static_cast<std::uint32_t>(i + 1);
    PutHead(slot[at].head, label, length);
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

bool FrameLabelTableTried(const FrameIndexRecord* records, int count) {
  return records != nullptr && records == frameLabels.records && count == frameLabels.count &&
         frameIndex.LabelCompareLength == frameLabels.compareLength;
}

bool FrameLabelTableDescribes(const FrameIndexRecord* records, int count) {
  return frameLabels.slot != nullptr && records == frameLabels.records &&
         count == frameLabels.count && frameIndex.LabelCompareLength == frameLabels.compareLength;
}

// Every cut record label fits its field; a key cut longer than that
// matches none of them.
const FrameIndexRecord* FindLabelInTable(const char* key) {
  const int n = CompareLength(frameLabels.compareLength);
  const int length = CutLength(key, n, LabelField + 1);
  if (length > LabelField) return nullptr;
  const std::uint64_t hash = HashLabel(key, length);
  const std::uint32_t tag = TagOf(hash);
  char head[HeadSize];
  PutHead(head, key, length);
  const auto size = static_cast<std::uint32_t>(frameLabels.size);
  // At most half the slots are taken, so a probe always meets an empty one.
  for (std::uint32_t at = HomeOf(hash, frameLabels.size);; at = at + 1 == size ? 0 : at + 1) {
    const FrameLabelSlot& slot = frameLabels.slot[at];
    if (slot.entry == 0) return nullptr;
    if ((slot.entry & TagBits) != tag || std::memcmp(slot.head, head, sizeof head) != 0) continue;
    const FrameIndexRecord& record = frameLabels.records[(slot.entry & IndexBits) - 1];
    // Equal heads with the key's end inside them: the labels are equal.
    if (length < HeadSize) return &record;
    if (CutLength(record.label, n, LabelField) == length &&
        std::memcmp(record.label, key, static_cast<std::size_t>(length)) == 0)
      return &record;
  }
}

}  // namespace frameindex
