// The by-number table of the current frame index.
#include "verifier/frameindex/frame_numbers.h"

#include <new>
#include <utility>

namespace frameindex {

FrameNumberTable frameNumbers;

void ForgetFrameNumberTable() {
  frameNumbers.owned.reset();
  frameNumbers.slot = nullptr;
  frameNumbers.first = 0;
  frameNumbers.size = 0;
  frameNumbers.records = nullptr;
  frameNumbers.count = -1;
}

// The numbers of an index we built are 0 .. count - 1; a file may hold any
// 16-bit numbers, so the slots span whatever range the records use. The
// first record in stored order wins, as a walk would find it.
FrameNumberSlots DeriveFrameNumberSlots(const FrameIndexRecord* records, int count) {
  FrameNumberSlots slots;
  if (records == nullptr || count <= 0) return slots;
  int low = records[0].number, high = records[0].number;
  for (int i = 1; i < count; ++i) {
    if (records[i].number < low) low = records[i].number;
    if (records[i].number > high) high = records[i].number;
  }
  const int size = high - low + 1;
  slots.slot.reset(new (std::nothrow) std::int32_t[size]);
  if (!slots.slot) return slots;
  for (int i = 0; i < size; ++i) slots.slot[i] = -1;
  for (int i = count - 1; i >= 0; --i) slots.slot[records[i].number - low] = i;
  slots.first = low;
  slots.size = size;
  return slots;
}

void UseFrameNumberSlots(const FrameNumberSlots& slots, const FrameIndexRecord* records,
                         int count) {
  ForgetFrameNumberTable();
  if (!slots.slot || records == nullptr || count <= 0) return;
  frameNumbers.slot = slots.slot.get();
  frameNumbers.first = slots.first;
  frameNumbers.size = slots.size;
  frameNumbers.records = records;
  frameNumbers.count = count;
}

void DeriveFrameNumberTable() {
  ForgetFrameNumberTable();
  FrameNumberSlots slots = DeriveFrameNumberSlots(frameIndex.FrameIndex, frameIndex.FrameCount);
  if (!slots.slot) return;
  UseFrameNumberSlots(slots, frameIndex.FrameIndex, frameIndex.FrameCount);
  frameNumbers.owned = std::move(slots.slot);
}

}  // namespace frameindex
