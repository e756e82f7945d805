// The frame index's module state back to that of a program just started.
#pragma once

namespace frameindex {

// Releases every document and index and resets every module-level state
// struct of the frame index (document, index, kept documents, number and
// label tables). Every fixture and harness calls it; a new state struct
// of the frame index is reset here. The next load needs InitFrameIndex.
void ResetState();

}  // namespace frameindex
