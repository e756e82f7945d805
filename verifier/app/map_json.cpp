#include "verifier/app/map_json.h"

#include <nlohmann/json.hpp>

#include "verifier/app/as_unicode.h"
#include "verifier/app/map_dot.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

Json Place(const LineColumn& where) { return {{"line", where.line}, {"column", where.column}}; }

}  // namespace

std::string MapJson(const SetGraph& graph) {
  const bool reachability = ReachabilityKnown(graph);
  Json documents = Json::array();
  for (std::size_t d = 0; d < graph.documents.size(); ++d) {
    const GraphDocument& doc = graph.documents[d];
    Json frames = Json::array();
    for (std::size_t f = 0; f < doc.frames.size(); ++f) {
      const GraphFrame& frame = doc.frames[f];
      Json node = {{"id", FrameNodeId(static_cast<int>(d), static_cast<int>(f))},
                   {"label", AsUnicode(frame.label)},
                   {"number", frame.number}};
      if (doc.inSet) node["place"] = Place(frame.where);
      if (doc.inSet && reachability) node["reachable"] = frame.reachable;
      frames.push_back(std::move(node));
    }
    documents.push_back({{"id", DocumentNodeId(static_cast<int>(d))},
                         {"file", AsUnicode(doc.file)},
                         {"relative", AsUnicode(doc.relative)},
                         {"inSet", doc.inSet},
                         {"whole", doc.whole},
                         {"frames", std::move(frames)}});
  }
  Json edges = Json::array();
  for (const GraphEdge& edge : graph.edges) {
    Json item = {{"from", {{"document", edge.from},
                           {"frame", edge.fromFrame < 0 ? Json(nullptr) : Json(edge.fromFrame)}}},
                 {"kind", EdgeKindName(edge.kind)},
                 {"target", AsUnicode(edge.target)},
                 {"tag", AsUnicode(edge.tag)},
                 {"attribute", AsUnicode(edge.attribute)},
                 {"place", Place(edge.where)},
                 {"broken", edge.broken}};
    if (edge.to >= 0 && edge.toFrame >= 0)
      item["to"] = {{"document", edge.to}, {"frame", edge.toFrame}};
    else
      item["to"] = nullptr;
    item["file"] = edge.file.empty() ? Json(nullptr) : Json(AsUnicode(edge.file));
    edges.push_back(std::move(item));
  }
  Json root = {{"$schema", "https://zuva.invalid/schema/xrefscan-map.schema.json"},
               {"version", 1},
               {"startDirectory", AsUnicode(graph.startDirectory)},
               {"reachabilityKnown", reachability},
               {"documents", std::move(documents)},
               {"edges", std::move(edges)}};
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace app
