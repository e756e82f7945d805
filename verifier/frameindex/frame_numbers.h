// Which stored record holds each frame number, so that a walk over every
// frame of a large index costs one look-up a frame instead of a pass.
#pragma once
#include <cstdint>
#include <memory>

#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// The slots of one index: slot[i] is the stored index of the first record
// numbered first + i, or -1. Indexes, not addresses, so that the slots of
// an index serve every copy of its records.
struct FrameNumberSlots {
  std::unique_ptr<std::int32_t[]> slot;
  int first = 0;  // smallest number in the records
  int size = 0;   // numbers first .. first + size - 1
};

// The slots of records numbered as they are; empty when there are no
// records or memory runs short.
FrameNumberSlots DeriveFrameNumberSlots(const FrameIndexRecord* records, int count);

// The table GetFrameRecord asks, valid only while the records it names are
// the ones asked about (same address and count). Its slots are its own
// (derived for the FrameIndex block) or those a kept document owns.
struct FrameNumberTable {
  std::unique_ptr<std::int32_t[]> owned;
  const std::int32_t* slot = nullptr;
  int first = 0;
  int size = 0;
  const FrameIndexRecord* records = nullptr;
  int count = -1;
};
extern FrameNumberTable frameNumbers;

// Derives the table from frameIndex.FrameIndex and FrameCount. When memory
// runs short the table is left empty and GetFrameRecord walks.
void DeriveFrameNumberTable();
// Makes slots, which the caller keeps alive, the table of count records at
// records; costs nothing that grows with the index.
void UseFrameNumberSlots(const FrameNumberSlots& slots, const FrameIndexRecord* records, int count);
// Drops the table; to be called before the records change.
void ForgetFrameNumberTable();

}  // namespace frameindex
