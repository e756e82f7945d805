#include "verifier/frameindex/reset_state.h"

#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// Everything the frame index keeps is held by the documents and the block
// that ResetFrameIndex releases.
void ResetState() { ResetFrameIndex(); }

}  // namespace frameindex
