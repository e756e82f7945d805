// The frames of a set that no reader can reach, as warnings of the batch
// command: every format carries them as it carries markup warnings.
#pragma once
#include <vector>

#include "verifier/app/findings.h"
#include "verifier/app/set_graph.h"

namespace app {

// The code such a warning carries.
extern const char* const UnreachableCode;

// One warning for each frame of a document of the set that graph marks
// unreachable, at its FRAME start tag, in document and frame order. Each
// names its DocumentOutcome by the index of the last outcome of its file in
// results, or -1. Nothing when reachability is not known.
std::vector<Finding> UnreachableFindings(const SetGraph& graph, const Results& results);

}  // namespace app
