#include "verifier/app/run_summary.h"

#include <algorithm>
#include <cstdio>

namespace app {
namespace {

std::string Counted(unsigned long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string FixedEntry(const BaselineKey& key, unsigned long count) {
  std::string line = key.document + ": " + key.kind + " '" + key.target + "' (";
  line += key.frame.empty() ? "document header" : "frame '" + key.frame + "'";
  line += ")";
  if (count > 1) line += " x" + std::to_string(count);
  return line;
}

}  // namespace

RunSummary Summarize(const Results& results) {
  RunSummary summary;
  for (const DocumentOutcome& document : results.documents) {
    summary.references += document.references;
    if (document.completed) {
      ++summary.documentsVerified;
      continue;
    }
    std::string name = document.relative.empty() ? document.file : document.relative;
    if (name.find_first_not_of(" \t") == std::string::npos) name = "(a blank line)";
    if (std::find(summary.notVerified.begin(), summary.notVerified.end(), name) ==
        summary.notVerified.end())
      summary.notVerified.push_back(name);
  }
  for (const Finding& finding : results.findings) {
    if (finding.severity != Severity::Error) continue;
    ++summary.notFound;
    switch (finding.standing) {
      case Standing::Excluded: ++summary.excluded; break;
      case Standing::Known: ++summary.known; break;
      case Standing::New: ++summary.fresh; break;
    }
  }
  const Results::Printed& printed = results.printedOnly;
  summary.notFound += printed.fresh + printed.excluded + printed.known;
  summary.fresh += printed.fresh;
  summary.excluded += printed.excluded;
  summary.known += printed.known;
  summary.interrupted = results.interrupted;
  return summary;
}

std::string FormatRunSummary(const RunSummary& s, bool quiet) {
  std::string text;
  const bool troubled = s.fresh > 0 || !s.notVerified.empty() || s.interrupted;
  if (!quiet || troubled) {
    text += "xrefscan: " + Counted(s.documentsVerified, "document", "documents") + " verified, " +
            Counted(s.references, "reference", "references") + " checked, " +
            std::to_string(s.notFound) + " not found (" + std::to_string(s.excluded) +
            " excluded, " + std::to_string(s.known) + " known, " + std::to_string(s.fresh) +
            " new)\n";
  }
  if (!s.notVerified.empty()) {
    text += "xrefscan: could not verify: ";
    for (std::size_t i = 0; i < s.notVerified.size(); ++i)
      text += (i > 0 ? ", " : "") + s.notVerified[i];
    text += "\n";
  }
  if (!quiet) {
    for (const auto& [key, count] : s.fixed)
      text += "xrefscan: fixed since the baseline: " + FixedEntry(key, count) + "\n";
  }
  if (s.interrupted) text += "xrefscan: interrupted\n";
  if (!quiet) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", s.seconds);
    text += std::string("xrefscan: done in ") + seconds + " s\n";
  }
  return text;
}

int ExitStatus(const RunSummary& s) {
  if (s.interrupted && s.stopSignal > 0) return 128 + s.stopSignal;
  if (s.failed) return 1;
  return s.fresh > 0 ? 2 : 0;
}

}  // namespace app
