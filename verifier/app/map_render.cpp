#include "verifier/app/map_render.h"

#include <cstring>

#include "platform/run_filter.h"

namespace app {

bool RenderMap(const std::string& dotText, const std::string& format, int nodes,
               std::string* out, std::string* error) {
  const std::string engine = nodes > kRankedLayoutLimit ? "sfdp" : "dot";
  std::vector<std::string> argv = {engine, "-T" + format};
  // sfdp keeps clusters apart only when told to, and overlapping nodes
  // would hide one another.
  if (engine == "sfdp") argv.insert(argv.end(), {"-Goverlap=prism", "-Gsplines=false"});
  const win::FilterResult result = win::RunFilter(argv, dotText);
  if (!result.started) {
    *error = "Graphviz's '" + engine + "' could not be started: " +
             std::strerror(result.startError) + " (Debian's package graphviz has it)";
    return false;
  }
  if (result.status != 0 || result.output.empty()) {
    std::string said = result.errors;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    const std::size_t cut = said.find('\n');
    if (cut != std::string::npos) said.resize(cut);
    *error = "Graphviz's '" + engine + "' failed (status " + std::to_string(result.status) + ")" +
             (said.empty() ? std::string() : ": " + said);
    return false;
  }
  *out = result.output;
  return true;
}

}  // namespace app
