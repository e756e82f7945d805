// The by-number table of the current frame index.
#include "verifier/frameindex/frame_numbers.h"

#include <new>

namespace frameindex {

FrameNumberTable frameNumbers;

void ForgetFrameNumberTable() {
  frameNumbers.slot.reset();
  frameNumbers.first = 0;
  frameNumbers.size = 0;
  frameNumbers.records = nullptr;
  frameNumbers.count = -1;
}

// The numbers of an index we built are 0 .. count - 1; a file may hold any
// 16-bit numbers, so the table spans whatever range the records use. The
// first record in stored order wins, as a walk would find it.
void DeriveFrameNumberTable() {
  ForgetFrameNumberTable();
  const FrameIndexRecord* records = frameIndex.FrameIndex;
  const int count = frameIndex.FrameCount;
  if (records == nullptr || count <= 0) return;
  int low = records[0].number, high = records[0].number;
  for (int i = 1; i < count; ++i) {
    if (records[i].number < low) low = records[i].number;
    if (records[i].number > high) high = records[i].number;
  }
  const int size = high - low + 1;
  std::unique_ptr<std::int32_t[]> slot(new (std::nothrow) std::int32_t[size]);
  if (!slot) return;
  for (int i = 0; i < size; ++i) slot[i] = -1;
  for (int i = count - 1; i >= 0; --i) slot[records[i].number - low] = i;
  frameNumbers.slot = std::move(slot);
  frameNumbers.first = low;
  frameNumbers.size = size;
  frameNumbers.records = records;
  frameNumbers.count = count;
}

}  // namespace frameindex
