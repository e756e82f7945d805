// The map of a set in Graphviz's DOT language: each document a cluster,
// each frame a node, each reference an edge; broken references red, to a
// red "missing" node; frames no reader can reach outlined.
#pragma once
#include <string>

#include "verifier/app/set_graph.h"

namespace app {

struct MapView {
  bool files = false;          // pictures and other files as leaf nodes
  bool documentsOnly = false;  // one node a document, edges counted
  int collapse = 200;          // a document with more frames is one node
};

// Node names the SVG keeps as element ids, so that a page can point at them.
std::string FrameNodeId(int document, int frame);
std::string DocumentNodeId(int document);

// The whole DOT text of graph as view draws it; *nodes, when given, is set
// to the number of nodes drawn.
std::string MapDot(const SetGraph& graph, const MapView& view, int* nodes = nullptr);

}  // namespace app
