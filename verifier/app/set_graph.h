// The graph of a documentation set: its documents, their frames, and every
// reference a verification checks, FOUND or NOT FOUND. It is heard from the
// checks' verdicts while the batch command verifies, so that a map of the
// set and a verification never disagree about what refers to what.
#pragma once
#include <string>
#include <vector>

#include "verifier/app/line_table.h"
#include "verifier/checks/report.h"

namespace app {

// What a reference is, as the map tells it.
enum class EdgeKind {
  Link,           // a frame of the same document: FRAME NEXT/INDEX/PREVIOUS, BUTTON LINK
  CrossDocument,  // "!other.ide!LABEL" or "!other.ide"
  Hotspot,        // a hotspot's text names the frame
  DisplayText,    // DISPLAY TEXT or TEXTBLK
  File,           // a picture, style, sound or other file
  Program,        // EXECUTE PROGRAM
};
const char* EdgeKindName(EdgeKind kind);  // "link", "cross-document", ...

// Whether a kind leads from frame to frame (what reachability follows).
bool IsFrameEdge(EdgeKind kind);

struct GraphFrame {
  std::string label;  // empty for a frame without one
  int number = 0;     // from 1; 0 for a frame only named from elsewhere
  LineColumn where{1, 1};  // its FRAME start tag
  bool reachable = false;
};

struct GraphDocument {
  std::string file;      // as it stands on disk, a full name
  std::string relative;  // from the start directory, '/'-separated
  bool inSet = false;    // verified by the run, not only referred to
  bool whole = false;    // every frame and the header were walked
  std::vector<GraphFrame> frames;  // in number order for a document of the set
};

struct GraphEdge {
  int from = -1;       // document
  int fromFrame = -1;  // index in its frames; -1 for the document header
  EdgeKind kind = EdgeKind::Link;
  std::string target;  // the reference as the document writes it
  std::string tag;
  std::string attribute;  // empty for a hotspot's text
  LineColumn where{1, 1};
  bool broken = false;
  int to = -1;          // the document of a frame reached, or -1
  int toFrame = -1;     // index in its frames, or -1
  std::string file;     // a file reached, as it resolves; empty otherwise
};

struct SetGraph {
  std::string startDirectory;
  std::vector<GraphDocument> documents;
  std::vector<GraphEdge> edges;  // in the order the references were checked
};

// Collects the graph while the batch command runs. One instance a run; the
// checks' verdict observer feeds it. The calls follow the run's own steps.
class GraphCollector {
 public:
  explicit GraphCollector(std::string startDirectory);

  // Before Start Verify is pressed for the entry whose document stands on
  // disk as file (relative from the start directory).
  void BeginEntry(const std::string& file, const std::string& relative);
  // Once the run has loaded the entry's document, while its text and index
  // are the current ones.
  void DocumentLoaded();
  // A verdict of the run; the verified document is current.
  void Observe(const checks::Verdict& verdict, bool found);
  // After the run: whole says every frame and the header were walked.
  void EndEntry(bool whole);

  // The graph, with cross-document targets resolved and reachability set.
  // The collector is left empty.
  SetGraph Finish();

 private:
  struct Pending {
    int document = -1;
    LineTable lines;
    bool loaded = false;
  };
  int DocumentNamed(const std::string& file, const std::string& relative);
  std::string FromStart(const std::string& full) const;

  SetGraph graph_;
  Pending pending_;
  std::vector<std::string> crossFiles_;  // per edge: the other document named, or ""
};

// Sets reachable on every frame a chain of frame references leads to from
// a root: frame 1 of each document of the set and the frames its header
// refers to.
void MarkReachable(SetGraph& graph);

// Whether every document of the set was walked whole, so that the frames
// not reached are known.
bool ReachabilityKnown(const SetGraph& graph);

}  // namespace app
