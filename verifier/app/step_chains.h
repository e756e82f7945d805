// Which runs of a batch command may go side by side. A run can depend on
// an earlier one through what they share: a report (the one -o names, or
// the one appended to), the document itself (the run state kept between
// presses of Start Verify: the report's file header, the error count of a
// one-frame run, the next start frame of a repeat). Runs that share
// anything, and every run between them, form one chain that is done in
// order by one process, so each of them starts from exactly the state a
// serial run would give it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace app {

// A chain of steps: first to last, inclusive.
struct StepChain {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The chains of steps whose keys (what each step reads or writes that a
// later one may see; empty keys are ignored) are given in order. Chains are
// contiguous, in order, and cover every step; no key appears in two chains.
std::vector<StepChain> ChainSteps(const std::vector<std::vector<std::string>>& keys);

}  // namespace app
