// Finding frames among records that need not be the current index, with
// number and label slots derived from them.
#pragma once
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// The first record in stored order among count records at records whose
// number + 1 is n, or nullptr: by numbers when they were derived from
// those records, else by a walk.
const FrameIndexRecord* FindNumberInSlots(const FrameNumberSlots& numbers,
                                          const FrameIndexRecord* records, int count, int n);

// What FindFrame answers for reference when the count records at records
// are the current index, compared over compareLength bytes, with numbers
// and labels (derived from them under compareLength, or empty) as its
// tables. An empty labels means the records are searched: so it is for
// records out of order. The current index's tables are not touched.
int FindFrameWithSlots(const char* reference, const FrameIndexRecord* records, int count,
                       int compareLength, const FrameNumberSlots& numbers,
                       const FrameLabelSlots& labels);

}  // namespace frameindex
