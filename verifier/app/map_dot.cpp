#include "verifier/app/map_dot.h"

#include <map>
#include <tuple>

#include "verifier/app/as_unicode.h"

namespace app {

std::string FrameNodeId(int document, int frame) {
  return "frame-" + std::to_string(document) + "-" + std::to_string(frame);
}

std::string DocumentNodeId(int document) { return "doc-" + std::to_string(document); }

namespace {

// A DOT string: the text between its double quotes.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : AsUnicode(text)) {
    if (ch == '"' || ch == '\\') out += '\\';
    if (ch == '\n') {
      out += "\\n";
      continue;
    }
    // Control characters have no place in a label.
    out += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
  }
  return out + "\"";
}

const char* EdgeColour(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::Link: return "black";
    case EdgeKind::CrossDocument: return "blue";
    case EdgeKind::Hotspot: return "darkgreen";
    case EdgeKind::DisplayText: return "purple";
    case EdgeKind::File:
    case EdgeKind::Program: return "gray40";
  }
  return "black";
}

std::string BaseName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

class DotWriter {
 public:
  DotWriter(const SetGraph& graph, const MapView& view) : graph_(graph), view_(view) {}

  int Nodes() const { return nodes_; }

  std::string Write() {
    out_ =
        "digraph set {\n"
        "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=12, newrank=true];\n"
        "  node [fontname=\"Helvetica\", fontsize=10, shape=box, style=rounded];\n"
        "  edge [fontname=\"Helvetica\", fontsize=9, arrowsize=0.6];\n";
    markUnreachable_ = ReachabilityKnown(graph_);
    for (std::size_t d = 0; d < graph_.documents.size(); ++d) WriteDocument(static_cast<int>(d));
    CountEdges();
    WriteLeaves();
    WriteEdges();
    out_ += "}\n";
    return out_;
  }

 private:
  bool Collapsed(int document) const {
    const GraphDocument& doc = graph_.documents[static_cast<std::size_t>(document)];
    return view_.documentsOnly || static_cast<int>(doc.frames.size()) > view_.collapse;
  }

  bool HasHeaderEdges(int document) const {
    for (const GraphEdge& edge : graph_.edges)
      if (edge.from == document && edge.fromFrame < 0 && Drawn(edge)) return true;
    return false;
  }

  bool Drawn(const GraphEdge& edge) const {
    if (edge.broken) return true;
    if (edge.kind == EdgeKind::File || edge.kind == EdgeKind::Program) return view_.files;
    return edge.to >= 0 && edge.toFrame >= 0;
  }

  void WriteDocument(int d) {
    const GraphDocument& doc = graph_.documents[static_cast<std::size_t>(d)];
    const std::string name = doc.relative.empty() ? doc.file : doc.relative;
    if (Collapsed(d)) {
      ++nodes_;
      out_ += "  " + Quoted(DocumentNodeId(d)) + " [id=" + Quoted(DocumentNodeId(d)) +
              ", shape=folder, style=\"\", label=" +
              Quoted(name + "\n" + std::to_string(doc.frames.size()) + " frames") +
              (doc.inSet ? "" : ", color=gray50") + "];\n";
      return;
    }
    out_ += "  subgraph " + Quoted("cluster_" + std::to_string(d)) + " {\n    label=" +
            Quoted(name) + (doc.inSet ? "" : "; style=dashed; color=gray50") + ";\n";
    if (HasHeaderEdges(d))
      out_ += "    " + Quoted(HeaderId(d)) + " [id=" + Quoted(HeaderId(d)) +
              ", label=\"header\", shape=plaintext, style=\"\"];\n";
    nodes_ += static_cast<int>(doc.frames.size());
    for (std::size_t f = 0; f < doc.frames.size(); ++f) {
      const GraphFrame& frame = doc.frames[f];
      std::string label = frame.label;
      if (frame.number > 0) label += (label.empty() ? "#" : "\n#") + std::to_string(frame.number);
      const std::string id = FrameNodeId(d, static_cast<int>(f));
      out_ += "    " + Quoted(id) + " [id=" + Quoted(id) + ", label=" + Quoted(label);
      if (doc.inSet && markUnreachable_ && !frame.reachable)
        out_ += ", color=darkorange, penwidth=2.5, style=\"rounded,dashed\"";
      out_ += "];\n";
    }
    out_ += "  }\n";
  }

  static std::string HeaderId(int d) { return "header-" + std::to_string(d); }

  std::string From(const GraphEdge& edge) const {
    if (Collapsed(edge.from)) return DocumentNodeId(edge.from);
    return edge.fromFrame < 0 ? HeaderId(edge.from) : FrameNodeId(edge.from, edge.fromFrame);
  }

  std::string To(const GraphEdge& edge) {
    if (edge.broken) {
      missing_ = true;
      return "missing";
    }
    if (edge.kind == EdgeKind::File || edge.kind == EdgeKind::Program) {
      auto [at, added] = files_.emplace(edge.file, files_.size());
      return "file-" + std::to_string(at->second);
    }
    if (Collapsed(edge.to)) return DocumentNodeId(edge.to);
    return FrameNodeId(edge.to, edge.toFrame);
  }

  void CountEdges() {
    for (const GraphEdge& edge : graph_.edges) {
      if (!Drawn(edge)) continue;
      const std::string from = From(edge);
      const std::string to = To(edge);
      // Inside a document drawn as one node, its own links are no news.
      if (from == to && Collapsed(edge.from)) continue;
      auto key = std::make_tuple(from, to, static_cast<int>(edge.kind), edge.broken);
      auto [at, added] = counts_.emplace(key, 0);
      if (added) order_.push_back(key);
      ++at->second;
    }
  }

  void WriteLeaves() {
    std::vector<const std::string*> names(files_.size());
    for (const auto& [name, index] : files_) names[index] = &name;
    nodes_ += static_cast<int>(names.size()) + (missing_ ? 1 : 0);
    for (std::size_t i = 0; i < names.size(); ++i)
      out_ += "  " + Quoted("file-" + std::to_string(i)) + " [id=" +
              Quoted("file-" + std::to_string(i)) + ", shape=note, style=\"\", color=gray40, label=" +
              Quoted(BaseName(*names[i])) + ", tooltip=" + Quoted(*names[i]) + "];\n";
    if (missing_)
      out_ += "  \"missing\" [id=\"missing\", label=\"missing\", shape=octagon, style=\"\", "
              "color=red, fontcolor=red];\n";
  }

  void WriteEdges() {
    for (const auto& key : order_) {
      const auto& [from, to, kind, broken] = key;
      const int count = counts_[key];
      out_ += "  " + Quoted(from) + " -> " + Quoted(to) + " [";
      out_ += std::string("color=") + (broken ? "red" : EdgeColour(static_cast<EdgeKind>(kind)));
      if (broken) out_ += ", fontcolor=red";
      if (count > 1) out_ += ", label=\"" + std::to_string(count) + "\"";
      out_ += std::string(", class=") + Quoted(EdgeKindName(static_cast<EdgeKind>(kind)));
      out_ += "];\n";
    }
  }

  const SetGraph& graph_;
  const MapView& view_;
  bool markUnreachable_ = false;
  int nodes_ = 0;
  bool missing_ = false;
  std::string out_;
  std::map<std::string, std::size_t> files_;
  using Key = std::tuple<std::string, std::string, int, bool>;
  std::map<Key, int> counts_;
  std::vector<Key> order_;
};

}  // namespace

std::string MapDot(const SetGraph& graph, const MapView& view, int* nodes) {
  DotWriter writer(graph, view);
  std::string text = writer.Write();
  if (nodes != nullptr) *nodes = writer.Nodes();
  return text;
}

}  // namespace app
