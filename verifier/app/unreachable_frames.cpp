#include "verifier/app/unreachable_frames.h"

#include "verifier/app/result_format.h"

namespace app {

const char* const UnreachableCode = "UNREACHABLE";

std::vector<Finding> UnreachableFindings(const SetGraph& graph, const Results& results) {
  std::vector<Finding> findings;
  if (!ReachabilityKnown(graph)) return findings;
  for (const GraphDocument& document : graph.documents) {
    if (!document.inSet) continue;
    int outcome = -1;
    for (std::size_t i = 0; i < results.documents.size(); ++i)
      if (results.documents[i].file == document.file) outcome = static_cast<int>(i);
    for (const GraphFrame& frame : document.frames) {
      if (frame.reachable) continue;
      Finding finding;
      finding.severity = Severity::Warning;
      finding.file = document.file;
      finding.relative = document.relative;
      finding.where = frame.where;
      finding.frame = frame.label;
      finding.frameNumber = frame.number;
      finding.document = outcome;
      finding.code = UnreachableCode;
      finding.message = "frame '" + FrameName(frame.label, frame.number) +
                        "' is reached from no root of the set (frame 1 or a document "
                        "header of any document)";
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace app
