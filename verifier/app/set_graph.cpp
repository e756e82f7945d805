#include "verifier/app/set_graph.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "verifier/app/start_verify.h"
#include "verifier/checks/reference.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/support/support.h"

namespace app {

const char* EdgeKindName(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::Link: return "link";
    case EdgeKind::CrossDocument: return "cross-document";
    case EdgeKind::Hotspot: return "hotspot";
    case EdgeKind::DisplayText: return "display-text";
    case EdgeKind::File: return "file";
    case EdgeKind::Program: return "program";
  }
  return "link";
}

bool IsFrameEdge(EdgeKind kind) {
  return kind == EdgeKind::Link || kind == EdgeKind::CrossDocument || kind == EdgeKind::Hotspot ||
         kind == EdgeKind::DisplayText;
}

namespace {

// The name a reference's file part stands for, resolved as the check
// resolved it: from the verified document's directory, which is current
// while its verdicts are given.
std::string ResolvedName(const std::string& name) {
  std::string resolved = win::ResolvePath(name.c_str());
  if (resolved.empty()) return name;
  if (resolved[0] != '/') resolved = win::FullPath(resolved.c_str());
  return resolved;
}

// The frame a reference names ("#n", or a label in any case of which the
// first LabelLimit characters count), as an index into frames; -1 for none.
int FrameNamed(const std::vector<GraphFrame>& frames, const std::string& reference) {
  if (reference.size() > 1 && reference[0] == '#') {
    int number = 0;
    for (std::size_t i = 1; i < reference.size(); ++i) {
      if (reference[i] < '0' || reference[i] > '9' || number > 1000000) return -1;
      number = number * 10 + (reference[i] - '0');
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i].number == number) return static_cast<int>(i);
    return -1;
  }
  const std::string_view key =
      std::string_view(reference).substr(0, static_cast<std::size_t>(frameindex::LabelLimit));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string_view label =
        std::string_view(frames[i].label).substr(0, static_cast<std::size_t>(frameindex::LabelLimit));
    if (!label.empty() && EqualIgnoringCase(label, key)) return static_cast<int>(i);
  }
  return -1;
}

EdgeKind KindOf(const checks::Verdict& verdict, bool otherDocument) {
  if (verdict.kind == checks::EntryKind::Program) return EdgeKind::Program;
  if (otherDocument) return EdgeKind::CrossDocument;
  if (verdict.kind == checks::EntryKind::File) return EdgeKind::File;
  if (verdict.tag == "HOTSPOT" && verdict.attribute.empty()) return EdgeKind::Hotspot;
  // A frame a picture link file names (its NEXT or PREVIOUS) is a link,
  // whichever tag named the picture.
  if (EqualIgnoringCase(verdict.tag, "DISPLAY") &&
      (EqualIgnoringCase(verdict.attribute, "TEXT") || EqualIgnoringCase(verdict.attribute, "TEXTBLK")))
    return EdgeKind::DisplayText;
  return EdgeKind::Link;
}

}  // namespace

GraphCollector::GraphCollector(std::string startDirectory) {
  graph_.startDirectory = std::move(startDirectory);
}

std::string GraphCollector::FromStart(const std::string& full) const {
  const std::filesystem::path relative =
      std::filesystem::path(full).lexically_relative(graph_.startDirectory);
  return relative.empty() || *relative.begin() == ".." ? full : relative.generic_string();
}

int GraphCollector::DocumentNamed(const std::string& file, const std::string& relative) {
  for (std::size_t i = 0; i < graph_.documents.size(); ++i)
    if (graph_.documents[i].file == file) return static_cast<int>(i);
  GraphDocument document;
  document.file = file;
  document.relative = relative.empty() ? FromStart(file) : relative;
  graph_.documents.push_back(std::move(document));
  return static_cast<int>(graph_.documents.size()) - 1;
}

void GraphCollector::BeginEntry(const std::string& file, const std::string& relative) {
  pending_ = Pending{};
  pending_.document = DocumentNamed(file, relative);
}

void GraphCollector::DocumentLoaded() {
  if (pending_.document < 0) return;
  const frameindex::Document& text = frameindex::document;
  pending_.lines.Build(text.DocumentText, text.DocumentLength);
  pending_.loaded = true;
  GraphDocument& document = graph_.documents[static_cast<std::size_t>(pending_.document)];
  document.inSet = true;
  const int count = frameindex::frameIndex.FrameCount;
  // A repeated entry of one document walks the same frames again.
  if (static_cast<int>(document.frames.size()) == count) return;
  document.frames.clear();
  document.frames.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    GraphFrame frame;
    frame.number = n;
    const frameindex::FrameIndexRecord* record =
        frameindex::GetFrameRecord(frameindex::frameIndex.FrameIndex, count, n);
    if (record != nullptr) {
      frame.label.assign(record->label, strnlen(record->label, sizeof record->label));
      if (record->offset >= 0) frame.where = pending_.lines.Locate(static_cast<std::uint32_t>(record->offset));
    }
    document.frames.push_back(std::move(frame));
  }
}

void GraphCollector::Observe(const checks::Verdict& verdict, bool found) {
  if (pending_.document < 0 || !pending_.loaded) return;
  const GraphDocument& document = graph_.documents[static_cast<std::size_t>(pending_.document)];
  GraphEdge edge;
  edge.from = pending_.document;
  if (!run.InDocumentHeader && run.FrameNumber >= 1 &&
      run.FrameNumber <= static_cast<int>(document.frames.size()))
    edge.fromFrame = run.FrameNumber - 1;
  edge.target = verdict.value;
  edge.tag = verdict.tag;
  edge.attribute = verdict.attribute;
  edge.where = pending_.lines.Locate(verdict.offset);
  edge.broken = !found;

  std::string otherFile;
  std::string frame = verdict.value;
  const bool reference = verdict.pictureLink.empty() && verdict.kind != checks::EntryKind::Program &&
                         !verdict.value.empty() && verdict.value[0] == '!';
  if (reference) {
    const checks::ReferenceParts parts = checks::SplitReference(verdict.value);
    frame = parts.frame;
    if (!EqualIgnoringCase(parts.file, checks::report.CurrentIdeFile))
      otherFile = ResolvedName(parts.file);
  }
  edge.kind = KindOf(verdict, !otherFile.empty());
  if (!found) {
    if (edge.kind == EdgeKind::File || edge.kind == EdgeKind::Program) edge.file = verdict.value;
  } else if (edge.kind == EdgeKind::File) {
    edge.file = ResolvedName(verdict.value);
  } else if (edge.kind == EdgeKind::Program) {
    edge.file = verdict.value;
  } else if (otherFile.empty()) {
    edge.to = pending_.document;
    edge.toFrame = FrameNamed(document.frames, frame);
  }
  graph_.edges.push_back(std::move(edge));
  crossFiles_.push_back(found && !otherFile.empty() ? otherFile + '\n' + frame : std::string());
}

void GraphCollector::EndEntry(bool whole) {
  if (pending_.document >= 0 && pending_.loaded) {
    GraphDocument& document = graph_.documents[static_cast<std::size_t>(pending_.document)];
    document.whole = document.whole || whole;
  }
  pending_ = Pending{};
}

SetGraph GraphCollector::Finish() {
  // Cross-document targets are resolved once every document of the set is
  // known: a document verified later in the list may be the one named.
  for (std::size_t i = 0; i < graph_.edges.size(); ++i) {
    if (crossFiles_[i].empty()) continue;
    const std::size_t cut = crossFiles_[i].find('\n');
    const std::string file = crossFiles_[i].substr(0, cut);
    const std::string frame = crossFiles_[i].substr(cut + 1);
    const int document = DocumentNamed(file, "");
    GraphEdge& edge = graph_.edges[i];
    edge.to = document;
    std::vector<GraphFrame>& frames = graph_.documents[static_cast<std::size_t>(document)].frames;
    if (frame.empty()) {
      // "!other.ide" opens the document at its first frame; one outside
      // the set is a file the reference names.
      if (frames.empty()) edge.to = -1, edge.file = file;
      else edge.toFrame = 0;
      continue;
    }
    int at = FrameNamed(frames, frame);
    if (at < 0 && !graph_.documents[static_cast<std::size_t>(document)].inSet) {
      // Only named from the set: the frame is known by its name alone.
      GraphFrame named;
      if (frame[0] == '#') named.label.clear(), named.number = std::atoi(frame.c_str() + 1);
      else named.label = frame;
      frames.push_back(std::move(named));
      at = static_cast<int>(frames.size()) - 1;
    }
    edge.toFrame = at;
    if (at < 0) edge.to = -1;
  }
  crossFiles_.clear();
  MarkReachable(graph_);
  SetGraph done = std::move(graph_);
  graph_ = SetGraph{};
  graph_.startDirectory = done.startDirectory;
  pending_ = Pending{};
  return done;
}

void MarkReachable(SetGraph& graph) {
  std::vector<std::size_t> first(graph.documents.size() + 1, 0);
  for (std::size_t d = 0; d < graph.documents.size(); ++d)
    first[d + 1] = first[d] + graph.documents[d].frames.size();
  auto node = [&](int document, int frame) { return first[static_cast<std::size_t>(document)] + static_cast<std::size_t>(frame); };
  std::vector<std::vector<std::size_t>> next(first.back());
  std::vector<char> seen(first.back(), 0);
  std::deque<std::size_t> queue;
  auto reach = [&](std::size_t n) {
    if (seen[n] == 0) seen[n] = 1, queue.push_back(n);
  };
  for (std::size_t d = 0; d < graph.documents.size(); ++d)
    if (graph.documents[d].inSet && !graph.documents[d].frames.empty()) reach(node(static_cast<int>(d), 0));
  for (const GraphEdge& edge : graph.edges) {
    if (!IsFrameEdge(edge.kind) || edge.broken || edge.to < 0 || edge.toFrame < 0) continue;
    const std::size_t to = node(edge.to, edge.toFrame);
    if (edge.fromFrame < 0) reach(to);
    else next[node(edge.from, edge.fromFrame)].push_back(to);
  }
  while (!queue.empty()) {
    const std::size_t n = queue.front();
    queue.pop_front();
    for (std::size_t to : next[n]) reach(to);
  }
  for (std::size_t d = 0; d < graph.documents.size(); ++d)
    for (std::size_t f = 0; f < graph.documents[d].frames.size(); ++f)
      graph.documents[d].frames[f].reachable = seen[first[d] + f] != 0;
}

bool ReachabilityKnown(const SetGraph& graph) {
  bool any = false;
  for (const GraphDocument& document : graph.documents) {
    if (!document.inSet) continue;
    if (!document.whole) return false;
    any = true;
  }
  return any;
}

}  // namespace app
