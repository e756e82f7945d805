// Which stored record holds each label, so that a label look-up costs a
// probe or two instead of a binary search whose steps each miss the cache.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// One slot: entry is 0 when empty, else the record's stored index + 1 in
// its low 16 bits and 16 bits of its label's hash in its high ones; head
// is the start of the label as compared, zeros behind its end. A label
// that ends within the head is told by the slot alone, so a look-up of a
// short label reads one slot and no record; a longer one is confirmed
// against its record.
struct alignas(16) FrameLabelSlot {
  std::uint32_t entry;
  char head[12];
};
static_assert(sizeof(FrameLabelSlot) == 16);

// An open-addressing table of size slots. Only the first record of each
// run of equal labels is entered: that is the record the search returns.
// Indexes, not addresses, so that the slots of an index serve every copy
// of its records.
//
// The slots are had zeroed from the allocator, which gives a large block
// as fresh pages: an empty table costs nothing to clear.
struct FreeFrameLabelSlots {
  void operator()(FrameLabelSlot* slot) const { std::free(slot); }
};
using FrameLabelSlotBlock = std::unique_ptr<FrameLabelSlot[], FreeFrameLabelSlots>;
struct FrameLabelSlots {
  FrameLabelSlotBlock slot;
  int size = 0;
};

// The slots of count records compared over compareLength bytes (as
// LabelCompareLength); empty when there are no records, when memory runs
// short, or when the records are not in CompareLabels order, as only over
// sorted records does the search find every label that is there.
FrameLabelSlots DeriveFrameLabelSlots(const FrameIndexRecord* records, int count,
                                      int compareLength);

// The bytes slots of count records take, as DeriveFrameLabelSlots makes them.
inline std::size_t FrameLabelSlotBytes(int count) {
  return count > 0 ? 2 * static_cast<std::size_t>(count) * sizeof(FrameLabelSlot) : 0;
}

// The record SearchRecords would return for key (CompareLabels over
// compareLength bytes) among the records that slot (size slots, not
// empty) was derived from, or nullptr; with fold, for key with its ASCII
// letters in upper case, as FindFrame looks a reference up.
const FrameIndexRecord* FindLabelInSlots(const FrameLabelSlot* slot, int size,
                                         const FrameIndexRecord* records, int compareLength,
                                         const char* key, bool fold);

// The table FindFrame asks, valid only while the records it names are the
// ones asked about (same address, count and LabelCompareLength). Its slots
// are its own (derived for the FrameIndex block) or those a kept document
// owns.
//
// The table is derived at the first label look-up in an index, so that a
// load which looks nothing up pays nothing for it. Records for which no
// slots could be had are remembered as tried (slot stays nullptr), so that
// they are not derived again at every look-up.
//
// Every code that writes records in place (a build, a read of an index
// file, the growth of the block) or frees them forgets the table first, so
// the address and count it names stand for the very records it was made
// from, and a look-up need check no more than those.
struct FrameLabelTable {
  FrameLabelSlotBlock owned;
  const FrameLabelSlot* slot = nullptr;
  int size = 0;
  const FrameIndexRecord* records = nullptr;
  int count = -1;
  int compareLength = -1;
};
extern FrameLabelTable frameLabels;

// Derives the table from frameIndex.FrameIndex, FrameCount and
// LabelCompareLength. When no slots can be had the table stays empty, its
// records tried, and FindFrame searches.
void DeriveFrameLabelTable();
// Makes slots, which the caller keeps alive, the table of count records at
// records compared over compareLength bytes (empty slots: those records
// tried, without a table); costs nothing that grows with the index.
void UseFrameLabelSlots(const FrameLabelSlots& slots, const FrameIndexRecord* records, int count,
                        int compareLength);
// True when a table was derived for count records at records under the
// current LabelCompareLength, or tried and none could be had.
inline bool FrameLabelTableTried(const FrameIndexRecord* records, int count) {
  return records != nullptr && records == frameLabels.records && count == frameLabels.count &&
         frameIndex.LabelCompareLength == frameLabels.compareLength;
}
// Drops the table; to be called before the records change.
void ForgetFrameLabelTable();

// True when the table answers for count records at records under the
// current LabelCompareLength.
inline bool FrameLabelTableDescribes(const FrameIndexRecord* records, int count) {
  return frameLabels.slot != nullptr && FrameLabelTableTried(records, count);
}
// The record SearchRecords would return for key (CompareLabels against the
// described records), or nullptr; only while FrameLabelTableDescribes them.
const FrameIndexRecord* FindLabelInTable(const char* key);

}  // namespace frameindex
