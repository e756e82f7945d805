// Which steps of a batch command may go side by side: a table of key
// patterns and the chains they give.
#include "verifier/app/step_chains.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using Keys = std::vector<std::vector<std::string>>;
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

Spans SpansOf(const std::vector<StepChain>& chains) {
  Spans spans;
  for (const StepChain& chain : chains) spans.emplace_back(chain.first, chain.last);
  return spans;
}

TEST(StepChainsTest, StepsThatShareAKeyAndEveryStepBetweenThemFormOneChain) {
  struct Case {
    const char* what;
    Keys keys;
    Spans chains;
  } cases[] = {
      {"nothing shared", {{"a"}, {"b"}, {"c"}}, {{0, 0}, {1, 1}, {2, 2}}},
      {"one report for all", {{"r", "a"}, {"r", "b"}, {"r", "c"}}, {{0, 2}}},
      {"neighbours share", {{"a"}, {"a"}, {"b"}}, {{0, 1}, {2, 2}}},
      // The state a run leaves for a later run of the same document goes
      // through the runs between them.
      {"apart, with one between", {{"a"}, {"b"}, {"a"}, {"c"}}, {{0, 2}, {3, 3}}},
      {"overlapping spans join", {{"a"}, {"b"}, {"a"}, {"b"}, {"c"}, {"c"}}, {{0, 3}, {4, 5}}},
      {"a span inside a span", {{"a"}, {"b"}, {"b"}, {"a"}, {"d"}}, {{0, 3}, {4, 4}}},
      {"empty keys share nothing", {{""}, {""}, {}, {"x"}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"any one of several keys", {{"a", "r1"}, {"b", "r2"}, {"c", "r1"}}, {{0, 2}}},
      {"no steps", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpansOf(ChainSteps(c.keys)), c.chains) << c.what;
}

}  // namespace
}  // namespace app
