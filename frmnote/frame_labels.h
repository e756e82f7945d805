#pragma once
// Pass 1: the crude search of an IDE file for FRAME tags and their labels.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frmnote/line_reader.h"

namespace frmnote {

inline constexpr std::size_t kFrameTableSize = 4096;

struct FreeLabel {
  void operator()(char* label) const { std::free(label); }
};

struct FrameRecord {
  std::int64_t startLine = 0;  // the line on which `<FRAME` stands
  char quote = '"';            // the quote that opened the label's value
  std::size_t labelLength = 0;
  // The label exactly as written, line ends included, in memory of exactly
  // labelLength bytes and without a terminator; null when the label is empty.
  std::unique_ptr<char, FreeLabel> label;
};

struct FrameTable {
  std::vector<FrameRecord> records;  // in the order of the file, at most kFrameTableSize
};

enum class LabelScan {
  Done,           // the whole file was searched
  TagProblem,     // a FRAME tag or the file ended before the label was read
  OutOfMemory,    // no memory for a label
  TooManyFrames,  // a FRAME tag beyond the table's room
  ReadFailed,     // the file could not be read
};

// Searches the IDE file open in `reader` for `<FRAME` (ignoring case) and
// appends one record for each line that holds one. On any status but Done the
// search stops where it is: `reader.lineNumber` is the line it stopped on and
// `table` holds the records completed before it.
LabelScan FindFrameLabels(LineReader& reader, FrameTable& table);

}  // namespace frmnote
