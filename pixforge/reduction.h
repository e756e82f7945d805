// The optional PCX reduction: the check of the percentage the user typed
// and the argument the PCX writer is given.
#pragma once
#include <string>
#include <string_view>

namespace pixforge {

// The percentage edit holds at most this many characters.
constexpr int PercentTextLimit = 3;

struct ReductionCheck {
  int value;            // 1 to 99 when accepted, 0 when refused
  const char* message;  // nullptr when accepted
  const char* caption;  // the box's caption for the message
};

// Checks the percentage text, of which only the first PercentTextLimit
// characters count (the edit holds no more). The first check that applies
// decides: a leading '0', a '.' in the first two places, a sign, any other
// non-digit, a value above 99. An empty text is refused as not a whole
// number between 1 and 99.
ReductionCheck ValidateReduction(std::string_view text);

// The value as the PCX writer takes it: '.' and exactly two digits
// (5 gives ".05", 50 gives ".50"). `value` must lie in 1..99.
std::string ReductionArg(int value);

}  // namespace pixforge
