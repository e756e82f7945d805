// Which stored record holds each label, so that a label look-up costs a
// probe or two instead of a binary search whose steps each miss the cache.
#pragma once
#include <cstdint>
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
struct FrameLabelSlots {
  std::unique_ptr<FrameLabelSlot[]> slot;
  int size = 0;
};

// The slots of count records compared over compareLength bytes (as
// LabelCompareLength); empty when there are no records, when memory runs
// short, or when the records are not in CompareLabels order, as only over
// sorted records does the search find every label that is there.
FrameLabelSlots DeriveFrameLabelSlots(const FrameIndexRecord* records, int count,
                                      int compareLength);

// The table FindFrame asks, valid only while the records it names are the
// ones asked about (same address, count and LabelCompareLength). Its slots
// are its own (derived for the FrameIndex block) or those a kept document
// owns.
//
// The table is derived at the first label look-up in an index, so that a
// load which looks nothing up pays nothing for it. Records for which no
// slots could be had are remembered as tried (slot stays nullptr), so that
// they are not derived again at every look-up.
struct FrameLabelTable {
  std::unique_ptr<FrameLabelSlot[]> owned;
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
bool FrameLabelTableTried(const FrameIndexRecord* records, int count);
// Drops the table; to be called before the records change.
void ForgetFrameLabelTable();

// True when the table answers for count records at records under the
// current LabelCompareLength.
bool FrameLabelTableDescribes(const FrameIndexRecord* records, int count);
// The record SearchRecords would return for key (CompareLabels against the
// described records), or nullptr; only while FrameLabelTableDescribes them.
const FrameIndexRecord* FindLabelInTable(const char* key);

}  // namespace frameindex
