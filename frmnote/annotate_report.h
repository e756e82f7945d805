#pragma once
// Pass 2: the copy of an SGMLS error report with frame label lines put in.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frmnote/frame_labels.h"
#include "frmnote/line_reader.h"

namespace frmnote {

enum class Annotation {
  Done,
  ReadFailed,   // the report could not be read
  WriteFailed,  // `out` did not take what was written
};

// Copies every line of the report open in `report` to `out`, unchanged and in
// order, and writes the label line of the frame an error message points at
// behind that message: in front of the next line that holds `SGMLS:`, or at
// the end. `table` must hold at least one record for any label to be
// written. On failure `out` holds what was written up to it.
Annotation AnnotateReport(LineReader& report, std::FILE* out, const FrameTable& table);

// The IDE line an SGMLS message names: the run of decimal digits that begins
// seven characters behind `, LINE` at `lineAt` in text[0, length); 0 when
// there are none. A run too large for 64 bits gives INT64_MAX, a line behind
// every frame.
std::int64_t ReadErrorLine(const char* text, std::size_t length, std::size_t lineAt);

// Index of the last record whose start line is not greater than `line`; 0
// when even the first one starts behind it. The records' start lines must
// rise, as FindFrameLabels makes them.
std::size_t FindFrameForLine(const FrameTable& table, std::int64_t line);

// Writes "       ZUVA FRAME LABEL: " quote label quote " (frame starts on
// line N)" and an empty line. Returns false when `out` did not take it all.
bool WriteLabelLine(std::FILE* out, const FrameRecord& record);

}  // namespace frmnote
