// What a batch command came to: the summary it ends with on standard error
// and its exit status, both from the findings the formats print.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "verifier/app/baseline.h"
#include "verifier/app/findings.h"

namespace app {

struct RunSummary {
  unsigned long documentsVerified = 0;  // runs that completed
  unsigned long references = 0;         // verdicts given, FOUND and NOT FOUND
  unsigned long notFound = 0, excluded = 0, known = 0, fresh = 0;
  std::vector<std::string> notVerified;  // documents of runs that could not be done, once each
  std::vector<std::pair<BaselineKey, unsigned long>> fixed;  // baseline entries gone
  bool interrupted = false;
  bool failed = false;  // a run, a domain list, the output or the baseline could not be done
  int stopSignal = 0;   // the signal that interrupted the command
  double seconds = 0;
};

// Counts the documents and findings of `results` (markup warnings are not
// verdicts and are left out).
RunSummary Summarize(const Results& results);

// The summary's lines, each "xrefscan: ..." and a newline. With quiet only
// what failed is told: new NOT FOUNDs, documents not verified, the interruption.
std::string FormatRunSummary(const RunSummary& summary, bool quiet);

// 130 or 143 when interrupted by SIGINT or SIGTERM (128 plus the signal),
// else 1 when something could not be done, else 2 when a NOT FOUND is new,
// else 0.
int ExitStatus(const RunSummary& summary);

}  // namespace app
