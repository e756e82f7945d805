/*
 * Keeps a load's failure in one global record.
 */
#include "verifier/frameindex/load_failure.h"

namespace frameindex {

LoadFailure lastLoadFailure;

void NoteLoadFailure(LoadStep step, const std::string& name, int error) {
  // Any step but None marks the record as taken.
  if (lastLoadFailure.step != LoadStep::None) return;
  lastLoadFailure = LoadFailure{step, name, error};
}

}  // namespace frameindex
