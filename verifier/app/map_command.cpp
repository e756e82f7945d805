#include "verifier/app/map_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/replace_file.h"
#include "platform/sys.h"
#include "verifier/app/batch_verify.h"
#include "verifier/app/map_dot.h"
#include "verifier/app/map_json.h"
#include "verifier/app/map_render.h"

namespace app {

const char* const MapUsage =
    "usage: xrefscan map [OPTION]... FILE...\n"
    "\n"
    "Verifies the IDE documents and domain lists named, as xrefscan verify does,\n"
    "and draws the set: each document a cluster, each frame a node, each\n"
    "reference an edge. Broken references are drawn red to a red \"missing\"\n"
    "node; frames that no chain of references reaches from frame 1 or a\n"
    "document header of the set are outlined in orange. Laid out by Graphviz.\n"
    "No report is written; frame index files are, as by a verification.\n"
    "\n"
    "  --format FORMAT     svg (default), png, dot (Graphviz's source) or json\n"
    "                      (the graph itself: documents, frames, references)\n"
    "  -o FILE             write the map to FILE (default: standard output)\n"
    "  --files             draw pictures and other files as leaf nodes\n"
    "  --documents-only    one node a document, edges counted\n"
    "  --collapse N        draw a document of more than N frames as one node\n"
    "                      (default 200)\n"
    "  --index-dir DIR     keep frame index files under DIR, as verify does\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Message boxes go to standard error as \"CAPTION: TEXT\".\n"
    "Exit status: 0 the map was written; 1 bad arguments, nothing could be\n"
    "verified, or the map could not be laid out or written.\n";

namespace {

enum Option { kFormat, kOutput, kFiles, kDocumentsOnly, kCollapse, kIndexDir, kHelp, kVersion };

const std::vector<win::CommandOption> kOptions = {
    {kFormat, "format", 0, true},
    {kOutput, nullptr, 'o', true},
    {kFiles, "files", 0, false},
    {kDocumentsOnly, "documents-only", 0, false},
    {kCollapse, "collapse", 0, true},
    {kIndexDir, "index-dir", 0, true},
    {kHelp, "help", 0, false},
    {kVersion, "version", 0, false},
};

struct MapOptions {
  std::string format = "svg";
  std::string output;  // empty: standard output
  MapView view;
  std::string indexDir;
  std::vector<std::string> files;
};

void Complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "xrefscan map: %s\n", message.c_str());
}

// 1 run, 0 answered (help, version), -1 bad arguments (said).
int ParseMapArguments(const std::vector<std::string>& args, MapOptions* options) {
  win::CommandLine line;
  std::string error;
  if (!win::ReadCommandLine(args, kOptions, &line, &error)) {
    Complain(error);
    return -1;
  }
  for (const win::GivenOption& given : line.options) {
    if (given.id == kHelp) {
      std::fputs(MapUsage, stdout);
      return 0;
    }
    if (given.id == kVersion) {
      std::fputs("xrefscan " ZUVA_VERSION "\n", stdout);
      return 0;
    }
  }
  for (const win::GivenOption& given : line.options) {
    switch (given.id) {
      case kFormat:
        if (given.value != "svg" && given.value != "png" && given.value != "dot" &&
            given.value != "json") {
          Complain("--format takes svg, png, dot or json, not '" + given.value + "'");
          return -1;
        }
        options->format = given.value;
        break;
      case kOutput:
        if (given.value.empty()) {
          Complain("-o needs a file name");
          return -1;
        }
        options->output = given.value;
        break;
      case kFiles:
        options->view.files = true;
        break;
      case kDocumentsOnly:
        options->view.documentsOnly = true;
        break;
      case kCollapse: {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(given.value.c_str(), &end, 10);
        if (given.value.empty() || *end != '\0' || errno != 0 || n < 1 || n > 1000000) {
          Complain("--collapse takes a number of frames from 1 to 1000000, not '" + given.value +
                   "'");
          return -1;
        }
        options->view.collapse = static_cast<int>(n);
        break;
      }
      case kIndexDir:
        options->indexDir = given.value;
        break;
      default:
        break;
    }
  }
  options->files = line.operands;
  if (options->files.empty()) {
    Complain("no FILE: name the IDE documents or domain lists to map");
    return -1;
  }
  return 1;
}

// A directory of our own for the reports the verification must write; the
// user asked for none. Made with an exclusive name, removed afterwards.
bool MakeScratchDirectory(std::string* dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "/xrefscan-map.%d.%d", static_cast<int>(getpid()),
                  attempt);
    const std::string name = base + suffix;
    if (win::sys::Mkdir(name.c_str(), 0700) == 0) {
      *dir = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

void RemoveScratch(const std::string& dir, const std::string& report) {
  // Only the one report the runs wrote there; errors-only runs may have
  // deleted it already.
  win::sys::Unlink(report.c_str());
  win::sys::Rmdir(dir.c_str());
}

bool WriteMap(const std::string& bytes, const std::string& output) {
  if (output.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      Complain(std::string("write error on standard output: ") + std::strerror(errno));
      return false;
    }
    return true;
  }
  if (win::ReplaceFileWith(output, win::ReplaceOptions{}, bytes.data(), bytes.size()) != 1) {
    Complain(output + ": cannot be written: " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int RunMapCommand(const std::vector<std::string>& args) {
  MapOptions options;
  const int parsed = ParseMapArguments(args, &options);
  if (parsed <= 0) {
    if (parsed < 0) std::fputs("Try 'xrefscan map --help'.\n", stderr);
    return parsed < 0 ? 1 : 0;
  }
  // Made full now: the runs change the current directory.
  if (!options.output.empty() && !win::names::IsAnchored(options.output))
    options.output = win::FullPath(options.output.c_str());

  std::string scratch;
  if (!MakeScratchDirectory(&scratch)) {
    Complain(std::string("no directory for the verification's reports: ") + std::strerror(errno));
    return 1;
  }
  VerifyOptions verify;
  // One report for every entry, appended to: no overwrite question.
  verify.append = true;
  verify.quiet = true;
  verify.noProgress = true;
  verify.silent = true;
  verify.output = scratch + "/map.lnk";
  if (!options.indexDir.empty()) verify.indexDir = options.indexDir;
  verify.files = options.files;
  SetGraph graph;
  const int status = RunVerify(verify, &graph);
  RemoveScratch(scratch, *verify.output);
  bool any = false;
  for (const GraphDocument& document : graph.documents) any = any || document.inSet;
  if (!any) {
    Complain("nothing to draw: no document could be verified");
    return 1;
  }
  (void)status;  // broken references are what the map shows, not a failure

  int nodes = 0;
  std::string bytes;
  if (options.format == "json") {
    bytes = MapJson(graph);
  } else {
    bytes = MapDot(graph, options.view, &nodes);
    if (options.format != "dot") {
      std::string rendered, error;
      if (!RenderMap(bytes, options.format, nodes, &rendered, &error)) {
        Complain(error);
        return 1;
      }
      bytes = std::move(rendered);
    }
  }
  return WriteMap(bytes, options.output) ? 0 : 1;
}

}  // namespace app
