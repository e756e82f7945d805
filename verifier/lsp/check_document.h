// One document checked as a verification run checks it, for the editor:
// the same load, header walk and frame walks, with every NOT FOUND verdict
// and every markup warning kept with its place, and nothing written (the
// report goes to memory, indexes are built in memory, boxes are kept as
// text). The end of the program through an unrecoverable markup error ends
// the check instead, as a finding.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "verifier/frameindex/document_source.h"

namespace lsp {

struct CheckFinding {
  std::uint32_t offset = 0;  // of the tag or instruction, in the document checked
  bool warning = false;      // a markup warning; otherwise a NOT FOUND verdict
  bool fatal = false;        // the unrecoverable end
  std::string code;          // "W0004", or the kind word of a verdict ("FRAME")
  std::string message;       // as the batch command's lines word it
};

struct CheckResult {
  bool loaded = false;     // the document itself loaded
  bool completed = false;  // every frame was walked
  bool ended = false;      // by an unrecoverable markup error, a finding of its own
  std::string failure;     // why not, in words for the user
  std::vector<CheckFinding> findings;
  std::vector<std::string> others;  // native names of the other documents the run loaded
  std::vector<std::string> logs;    // boxes ("caption: text") and warnings met elsewhere
};

using OverlayFunction = std::function<frameindex::OverlayText(const std::string& nativeName)>;

// Checks the document at nativeName (a full native path), loading every
// document through overlay first. The directory current afterwards is the
// document's (or another's); callers that need one set it themselves.
CheckResult CheckDocument(const std::string& nativeName, const OverlayFunction& overlay);

}  // namespace lsp
