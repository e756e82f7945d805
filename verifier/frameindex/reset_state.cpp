#include "verifier/frameindex/reset_state.h"

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/document_source.h"
#include "verifier/frameindex/index_directory.h"
#include "verifier/frameindex/load_failure.h"

namespace frameindex {

// Everything the frame index keeps is held by the documents and the block
// that ResetFrameIndex releases, besides the two settings of the loads.
void ResetState() {
  ResetFrameIndex();
  SetIndexDirectory(std::string());
  lastLoadFailure = LoadFailure{};
  ResetDocumentSource();
}

}  // namespace frameindex
