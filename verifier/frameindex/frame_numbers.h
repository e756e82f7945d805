// Which stored record holds each frame number, so that a walk over every
// frame of a large index costs one look-up a frame instead of a pass.
#pragma once
#include <cstdint>
#include <memory>

#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// Derived from the records it names; valid only while they are the ones
// GetFrameRecord is asked about (same address and count).
struct FrameNumberTable {
  std::unique_ptr<std::int32_t[]> slot;  // stored index of number first + i, or -1
  int first = 0;                         // smallest number in the records
  int size = 0;                          // numbers first .. first + size - 1
  const FrameIndexRecord* records = nullptr;
  int count = -1;
};
extern FrameNumberTable frameNumbers;

// Derives the table from frameIndex.FrameIndex and FrameCount. When memory
// runs short the table is left empty and GetFrameRecord walks.
void DeriveFrameNumberTable();
// Drops the table; to be called before the records change.
void ForgetFrameNumberTable();

}  // namespace frameindex
