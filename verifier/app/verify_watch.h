// `xrefscan verify --watch`: the command verifies the set, then watches
// what the verification read and verifies again the documents a change
// concerns, printing the verdicts that appeared and those that went away.
#pragma once
#include <string>
#include <vector>

#include "verifier/app/batch_options.h"
#include "verifier/app/findings.h"
#include "verifier/app/set_graph.h"

namespace app {

// Runs the first verification, then watches until SIGINT or SIGTERM, and
// returns 128 + that signal (1 when nothing could be watched).
int RunVerifyWatch(const VerifyOptions& options);

// What each document's results depend on: the native paths of its own
// file and of every file and document its references name, found or not
// (a name not found is the path it would have, so that its creation is
// seen). Paths are compared ignoring ASCII case, as names are looked up.
struct WatchedDocument {
  std::string file;                // as the run named it, a full name
  std::vector<std::string> paths;  // its own file first
};

struct WatchPlan {
  std::vector<WatchedDocument> documents;  // in list order
  std::vector<std::string> everything;     // a change re-verifies every document
};

// The plan for what a run found: graph's documents of the set and the
// documents that did not load (in results), lists and the WIN.INI path.
WatchPlan PlanWatch(const SetGraph& graph, const Results& results,
                    const std::vector<std::string>& lists, const std::string& winIni);

// The documents a change of path concerns, in plan order: those that depend
// on path or on a name below it (a directory that appeared or went away);
// every document when path is one of everything.
std::vector<std::string> ConcernedDocuments(const WatchPlan& plan, const std::string& path);

// The directories to watch so that a change of any path of the plan is
// seen: each path's directory, or its nearest ancestor that exists.
std::vector<std::string> WatchedDirectories(const WatchPlan& plan);

}  // namespace app
