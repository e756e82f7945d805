// One frame of a verification run: the document header before frame 1,
// then the frame's own walk into the report.
#pragma once
#include <functional>

#include "verifier/frameindex/frameindex.h"

namespace checks {

enum class FrameStep {
  Walked,   // the frame's elements were walked into the report
  Skipped,  // no such frame, its record points outside the text, or the
            // header walk's reload failed and there is no text to walk
};

// What the run around the step shows of it (the dialog's fields); either
// may be empty.
struct FrameStepWatch {
  // Called with true before the document header is walked, false after.
  std::function<void(bool inHeader)> documentHeader;
  // Called with the frame's record once it is known to be walked.
  std::function<void(const frameindex::FrameIndexRecord&)> frameFound;
};

// Verifies frame n (1 for the first) of the current document into the
// report: for n 1 the document header first, then the frame from its
// record's offset, under its label, with the frame header written first
// in all-messages mode and the frame's error count started at 0. On
// return MarkupStartChar is '<' again for the next frame. Returns Walked
// or Skipped; after either, ReloadFailed() tells whether the run must stop
// (the frame is then not walked when the header's reload failed).
FrameStep VerifyFrame(int n, const FrameStepWatch& watch = {});

}  // namespace checks
