// The map of a set as JSON: the graph itself, every document, frame and
// reference with its kind and whether it is broken, for other tools. Its
// schema is schema/xrefscan-map.schema.json.
#pragma once
#include <string>

#include "verifier/app/set_graph.h"

namespace app {

// The whole JSON text, ending with a newline.
std::string MapJson(const SetGraph& graph);

}  // namespace app
