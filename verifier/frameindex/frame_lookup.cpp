// Finding frames: by number through the record's number field, by label
// through the label table or a binary search over the label-sorted records.
#include <cstdint>
#include <string>

#include "verifier/support/support.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_lookup.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"

namespace frameindex {

namespace {

const FrameIndexRecord* WalkForNumber(const FrameIndexRecord* index, int count, int n) {
  for (int i = 0; i < count; ++i)
    if (index[i].number + 1 == n) return &index[i];
  return nullptr;
}

// Decimal digits after optional blanks and tabs and one sign, taken modulo
// 2^16 and as a signed 16-bit number, as the frame number of a reference.
int ReferenceNumber(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<std::uint16_t>(value * 10 + (*p - '0'));
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

// By slots made from these very records, which nothing has written since:
// the slot's record is the answer, and it is not read to be checked. Every
// writer of records in place drops the tables first (a build and a read of
// an index file before they fill the block, its growth before it moves,
// a failed match with the text, the release of a kept document); a kept
// document's records and a kept index's are copies written once, before
// their slots are made, and never again.
const FrameIndexRecord* ByNumber(const std::int32_t* slot, int first, int size,
                                 const FrameIndexRecord* index, int n) {
  const long long at = static_cast<long long>(n) - 1 - first;
  if (at < 0 || at >= size) return nullptr;
  const std::int32_t i = slot[at];
  return i < 0 ? nullptr : &index[i];
}

// The search, as for records without a table, over the current
// LabelCompareLength.
int SearchForLabel(const char* reference, const FrameIndexRecord* index, int count) {
  std::string key(reference);
  app::UpperCaseInPlace(key.data());
  return SearchRecords(key.c_str(), index, count < 0 ? 0 : static_cast<win::DWORD>(count),
                       RecordSize, CompareLabels) != nullptr
             ? 1
             : 0;
}

}  // namespace

// The first record, in stored order, whose number + 1 is n. For the current
// index the by-number table answers.
const FrameIndexRecord* GetFrameRecord(const FrameIndexRecord* index, int count, int n) {
  if (index == nullptr || count <= 0) return nullptr;
  if (index == frameNumbers.records && count == frameNumbers.count)
    return ByNumber(frameNumbers.slot, frameNumbers.first, frameNumbers.size, index, n);
  return WalkForNumber(index, count, n);
}

const FrameIndexRecord* FindNumberInSlots(const FrameNumberSlots& numbers,
                                          const FrameIndexRecord* records, int count, int n) {
  if (records == nullptr || count <= 0) return nullptr;
  if (numbers.slot) return ByNumber(numbers.slot.get(), numbers.first, numbers.size, records, n);
  return WalkForNumber(records, count, n);
}

// A reference starting with '#' is a frame number and never a label. The
// label table answers only for the records it was derived from, which were
// in order; any other records get the search, and so the same answer. The
// table of the records asked about is looked for once: the common case,
// the current index with its table made, costs that one check.
int FindFrame(const char* reference, const FrameIndexRecord* index, int count) {
  if (reference == nullptr) return 0;
  if (reference[0] == '#')
    return GetFrameRecord(index, count, ReferenceNumber(reference + 1)) != nullptr ? 1 : 0;
  if (!FrameLabelTableTried(index, count)) {
    PrepareFrameLabelTable(index, count);
    if (!FrameLabelTableTried(index, count)) return SearchForLabel(reference, index, count);
  }
  if (frameLabels.slot == nullptr) return SearchForLabel(reference, index, count);
  return FindLabelInSlots(frameLabels.slot, frameLabels.size, index, frameLabels.compareLength,
                          reference, true) != nullptr
             ? 1
             : 0;
}

// CompareLabels reads the current LabelCompareLength: for the moment of a
// search it is the records' own.
int FindFrameWithSlots(const char* reference, const FrameIndexRecord* records, int count,
                       int compareLength, const FrameNumberSlots& numbers,
                       const FrameLabelSlots& labels) {
  if (reference == nullptr) return 0;
  if (reference[0] == '#')
    return FindNumberInSlots(numbers, records, count, ReferenceNumber(reference + 1)) != nullptr
               ? 1
               : 0;
  if (labels.slot && records != nullptr && count > 0)
    return FindLabelInSlots(labels.slot.get(), labels.size, records, compareLength, reference,
                            true) != nullptr
               ? 1
               : 0;
  const int current = frameIndex.LabelCompareLength;
  frameIndex.LabelCompareLength = compareLength;
  const int found = SearchForLabel(reference, records, count);
  frameIndex.LabelCompareLength = current;
  return found;
}

// Among equal records the first is returned: the search steps back from the
// one it meets while the one before it is equal too.
const void* SearchRecords(const void* key, const void* records, win::DWORD count, win::DWORD size,
                          int (*compare)(const void*, const void*)) {
  if (count == 0 || records == nullptr) return nullptr;
  const char* base = static_cast<const char*>(records);
  auto record = [&](long long i) { return base + static_cast<std::size_t>(i) * size; };
  if (compare(key, record(0)) == 0) return record(0);
  if (count < 2) return nullptr;
  long long low = 0;
  long long high = static_cast<long long>(count) - 1;
  while (low <= high) {
    long long middle = (low + high) / 2;
    const int result = compare(key, record(middle));
    if (result == 0) {
      while (middle > 0 && compare(key, record(middle - 1)) == 0) --middle;
      return record(middle);
    }
    if (result < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return nullptr;
}

}  // namespace frameindex
