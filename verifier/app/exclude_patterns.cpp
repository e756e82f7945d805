#include "verifier/app/exclude_patterns.h"

#include <fnmatch.h>

namespace app {
namespace {

// Both separators read as '/', so that a pattern written either way
// matches a target written either way; fnmatch then sees no escapes.
std::string WithForwardSlashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

bool MatchesAnyPattern(const std::vector<std::string>& patterns, std::string_view target) {
  if (patterns.empty()) return false;
  const std::string subject = WithForwardSlashes(target);
  for (const std::string& pattern : patterns) {
    if (fnmatch(WithForwardSlashes(pattern).c_str(), subject.c_str(),
                FNM_NOESCAPE | FNM_CASEFOLD) == 0)
      return true;
  }
  return false;
}

}  // namespace app
