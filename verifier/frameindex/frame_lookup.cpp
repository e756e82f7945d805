// Finding frames: by number through the record's number field, by label
// through the label table or a binary search over the label-sorted records.
#include <cstdint>
#include <string>

#include "verifier/support/support.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frame_labels.h"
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

}  // namespace

// The first record, in stored order, whose number + 1 is n. For the current
// index the by-number table answers; a found slot is checked against its
// record, so a table that no longer fits the records falls back to the walk.
const FrameIndexRecord* GetFrameRecord(const FrameIndexRecord* index, int count, int n) {
  if (index == nullptr || count <= 0) return nullptr;
  if (index == frameNumbers.records && count == frameNumbers.count) {
    const long long at = static_cast<long long>(n) - 1 - frameNumbers.first;
    if (at < 0 || at >= frameNumbers.size) return nullptr;
    const std::int32_t i = frameNumbers.slot[at];
    if (i < 0) return nullptr;
    if (index[i].number + 1 == n) return &index[i];
  }
  return WalkForNumber(index, count, n);
}

// A reference starting with '#' is a frame number and never a label. The
// label table answers only for the records it was derived from, which were
// in order; any other records get the search, and so the same answer.
int FindFrame(const char* reference, const FrameIndexRecord* index, int count) {
  if (reference == nullptr) return 0;
  if (reference[0] == '#')
    return GetFrameRecord(index, count, ReferenceNumber(reference + 1)) != nullptr ? 1 : 0;
  if (!FrameLabelTableDescribes(index, count)) PrepareFrameLabelTable(index, count);
  if (FrameLabelTableDescribes(index, count)) {
    // The table looks at no more than a field and one byte of a key (a
    // longer key matches nothing), so that much, folded, stands for it.
    char key[LabelLimit + 3];
    int n = 0;
    for (; n < LabelLimit + 2 && reference[n] != '\0'; ++n) key[n] = app::UpperAscii(reference[n]);
    key[n] = '\0';
    return FindLabelInTable(key) != nullptr ? 1 : 0;
  }
  std::string key(reference);
  app::UpperCaseInPlace(key.data());
  return SearchRecords(key.c_str(), index, count < 0 ? 0 : static_cast<win::DWORD>(count),
                       RecordSize, CompareLabels) != nullptr
             ? 1
             : 0;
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
