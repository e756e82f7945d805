// Laying out a map with Graphviz: `dot` for a map small enough to be drawn
// in ranks, `sfdp` (force-directed) for a large one.
#pragma once
#include <string>

namespace app {

// Maps with more nodes than this are laid out by sfdp.
constexpr int kRankedLayoutLimit = 600;

// Lays out dotText and renders it as format ("svg" or "png"). Returns true
// with *out the rendered bytes; false with *error saying why ("Graphviz's
// 'dot' could not be started: No such file or directory ...").
bool RenderMap(const std::string& dotText, const std::string& format, int nodes,
               std::string* out, std::string* error);

}  // namespace app
