// The --exclude patterns of the batch command: references whose target
// matches one are still written to the report, but fail no job.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Whether `target`, as the document writes it, matches one of the glob
// `patterns`: `*` matches any run of characters, separators included, `?`
// one character and `[...]` a class, ignoring ASCII case, with `/` and `\`
// alike.
bool MatchesAnyPattern(const std::vector<std::string>& patterns, std::string_view target);

}  // namespace app
