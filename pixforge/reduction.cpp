#include "pixforge/reduction.h"

namespace pixforge {
namespace {

constexpr const char* kNoCaption = "";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ReductionCheck ValidateReduction(std::string_view text) {
  text = text.substr(0, PercentTextLimit);
  if (text.empty()) return {0, "Please enter a whole number between 1-99", kNoCaption};
  if (text[0] == '0') return {0, "Re-enter number without the leading zero", kNoCaption};
  if (text[0] == '.' || (text.size() > 1 && text[1] == '.'))
    return {0, "Please enter a whole number between 1-99", kNoCaption};
  if (text[0] == '+' || text[0] == '-')
    return {0, "Re-enter number without the sign", kNoCaption};
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return {0, "Only numeric characters allowed", kNoCaption};
    value = value * 10 + (c - '0');
  }
  if (value > 99) return {0, "PLease enter a number between 1 - 99", " "};
  return {value, nullptr, nullptr};
}

std::string ReductionArg(int value) {
  const char digits[] = {'.', static_cast<char>('0' + value / 10 % 10),
                         static_cast<char>('0' + value % 10), '\0'};
  return digits;
}

}  // namespace pixforge
