#include "verifier/app/step_chains.h"

#include <algorithm>
#include <unordered_map>

namespace app {

std::vector<StepChain> ChainSteps(const std::vector<std::vector<std::string>>& keys) {
  // The last step each key appears in: a step's chain reaches at least
  // that far.
  std::unordered_map<std::string, std::size_t> lastUse;
  for (std::size_t step = 0; step < keys.size(); ++step)
    for (const std::string& key : keys[step])
      if (!key.empty()) lastUse[key] = step;
  std::vector<StepChain> chains;
  std::size_t reach = 0;
  for (std::size_t step = 0; step < keys.size(); ++step) {
    if (chains.empty() || step > reach) {
      chains.push_back({step, step});
      reach = step;
    }
    for (const std::string& key : keys[step])
      if (!key.empty()) reach = std::max(reach, lastUse[key]);
    chains.back().last = step;
  }
  return chains;
}

}  // namespace app
