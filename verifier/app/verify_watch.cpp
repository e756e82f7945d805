#include "verifier/app/verify_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/sys.h"
#include "platform/window.h"
#include "verifier/app/batch_verify.h"
#include "verifier/app/reset_state.h"
#include "verifier/app/result_format.h"
#include "verifier/app/run_summary.h"
#include "verifier/app/verdict_line.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/reset_state.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/support/support.h"

namespace app {

namespace {

namespace fs = std::filesystem;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The native path a reference's name has, found or not, seen from the
// directory of the document that writes it.
std::string PathNamed(const std::string& name, const std::string& documentDirectory) {
  if (name.empty()) return "";
  std::string whole = win::names::IsAnchored(name) ? name : documentDirectory + "/" + name;
  std::string resolved = win::ResolvePath(whole.c_str());
  if (resolved.empty()) return "";
  for (char& ch : resolved)
    if (ch == '\\') ch = '/';
  return fs::path(resolved).lexically_normal().generic_string();
}

bool SamePath(const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b); }

// Whether path lies below directory (ignoring case, as names are found).
bool Below(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() + 1 && path[directory.size()] == '/' &&
         EqualIgnoringCase(std::string_view(path).substr(0, directory.size()), directory);
}

}  // namespace

WatchPlan PlanWatch(const SetGraph& graph, const Results& results,
                    const std::vector<std::string>& lists, const std::string& winIni) {
  WatchPlan plan;
  std::map<std::string, std::size_t> at;  // a document's place in plan.documents
  auto documentEntry = [&](const std::string& file) -> WatchedDocument& {
    auto [it, added] = at.emplace(file, plan.documents.size());
    if (added) plan.documents.push_back({file, {file}});
    return plan.documents[it->second];
  };
  // List order is the order the runs went in.
  for (const DocumentOutcome& outcome : results.documents) documentEntry(outcome.file);
  for (std::size_t d = 0; d < graph.documents.size(); ++d)
    if (graph.documents[d].inSet) documentEntry(graph.documents[d].file);
  for (const GraphEdge& edge : graph.edges) {
    const GraphDocument& from = graph.documents[static_cast<std::size_t>(edge.from)];
    WatchedDocument& document = documentEntry(from.file);
    std::string path;
    if (edge.to >= 0 && edge.to != edge.from) {
      path = graph.documents[static_cast<std::size_t>(edge.to)].file;
    } else if (!edge.file.empty() && edge.kind == EdgeKind::File) {
      path = edge.broken ? PathNamed(edge.file, DirectoryOf(from.file)) : edge.file;
    } else if (edge.broken && edge.kind == EdgeKind::CrossDocument) {
      path = PathNamed(checks::SplitReference(edge.target).file, DirectoryOf(from.file));
    }
    if (path.empty()) continue;
    bool known = false;
    for (const std::string& p : document.paths) known = known || p == path;
    if (!known) document.paths.push_back(path);
  }
  for (const std::string& list : lists) plan.everything.push_back(list);
  if (!winIni.empty()) plan.everything.push_back(winIni);
  return plan;
}

std::vector<std::string> ConcernedDocuments(const WatchPlan& plan, const std::string& path) {
  std::vector<std::string> concerned;
  bool all = false;
  for (const std::string& p : plan.everything) all = all || SamePath(p, path);
  for (const WatchedDocument& document : plan.documents) {
    bool depends = all;
    for (const std::string& p : document.paths)
      depends = depends || SamePath(p, path) || Below(p, path);
    if (depends) concerned.push_back(document.file);
  }
  return concerned;
}

std::vector<std::string> WatchedDirectories(const WatchPlan& plan) {
  std::set<std::string> directories;
  auto add = [&](const std::string& path) {
    std::string directory = DirectoryOf(path);
    std::error_code error;
    while (directory != "/" && !fs::is_directory(directory, error)) directory = DirectoryOf(directory);
    directories.insert(directory);
  };
  for (const WatchedDocument& document : plan.documents)
    for (const std::string& path : document.paths) add(path);
  for (const std::string& path : plan.everything) add(path);
  return {directories.begin(), directories.end()};
}

namespace {

using Clock = std::chrono::steady_clock;

// Debounce: a burst of saves is one change once this long has been quiet,
// and never waits longer than the cap.
constexpr int kQuietMs = 200;
constexpr int kBurstCapMs = 2000;

volatile std::sig_atomic_t stopSignal = 0;
int wakeWrite = -1;

void OnStop(int signal) {
  stopSignal = signal;
  const char byte = 0;
  ssize_t ignored = write(wakeWrite, &byte, 1);  // a pipe of our own, not a file
  (void)ignored;
}

// The program as it was started, for the next verification in this
// process: every subsystem's state, the windows, the names remembered and
// the drive map (WIN.INI may have changed), and the directory the command
// was started in (the runs change it; relative options are read from it).
void ResetForAnotherRun(const std::string& startDirectory) {
  win::ChangeDirectory(startDirectory.c_str());
  win::FlushNameCache();
  win::ReloadDriveMap();
  win::ResetWindows();
  ResetState();
  checks::ResetState();
  frameindex::ResetState();
  scanner::ResetState();
}

void Say(const std::string& line) {
  std::fflush(stdout);
  std::fputs(("xrefscan: " + line + "\n").c_str(), stderr);
}

unsigned long NotFoundCount(const std::map<std::string, std::vector<Finding>>& state) {
  unsigned long n = 0;
  for (const auto& [file, findings] : state)
    for (const Finding& f : findings) n += f.severity == Severity::Error;
  return n;
}

// The findings of results, by the document whose run made them.
std::map<std::string, std::vector<Finding>> ByDocument(const Results& results) {
  std::map<std::string, std::vector<Finding>> state;
  for (const DocumentOutcome& d : results.documents) state[d.file];
  for (const Finding& f : results.findings)
    if (f.document >= 0 && f.document < static_cast<int>(results.documents.size()) && Carried(f))
      state[results.documents[static_cast<std::size_t>(f.document)].file].push_back(f);
  return state;
}

// What was in before and not after, by the line each prints as.
std::vector<Finding> Missing(const std::vector<Finding>& from, const std::vector<Finding>& in) {
  std::multiset<std::string> lines;
  for (const Finding& f : in) lines.insert(FormatFindingLine(f));
  std::vector<Finding> missing;
  for (const Finding& f : from) {
    auto it = lines.find(FormatFindingLine(f));
    if (it != lines.end()) lines.erase(it);
    else missing.push_back(f);
  }
  return missing;
}

class Watcher {
 public:
  explicit Watcher(const VerifyOptions& options) : options_(options) {}

  int Run() {
    startDirectory_ = win::CurrentDirectory();
    VerifyOptions first = options_;
    first.watch = false;
    SetGraph graph;
    Results results;
    RunVerify(first, &graph, &results);
    if (results.interrupted) return 128 + (stopSignal != 0 ? stopSignal : SIGINT);
    state_ = ByDocument(results);
    Replan(graph, results);
    inotify_ = win::sys::InotifyInit(IN_CLOEXEC | IN_NONBLOCK);
    int wake[2];
    if (inotify_ < 0 || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      Say(std::string("--watch: cannot watch for changes: ") + std::strerror(errno));
      return 1;
    }
    wakeRead_ = wake[0];
    wakeWrite = wake[1];
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    struct sigaction previous[2];
    sigaction(SIGINT, &stop, &previous[0]);
    sigaction(SIGTERM, &stop, &previous[1]);
    AddWatches();
    Say("watching " + std::to_string(plan_.documents.size()) + " documents and what they name; "
        "Ctrl-C ends");
    while (stopSignal == 0) {
      const std::set<std::string> changed = WaitForChanges();
      if (stopSignal != 0) break;
      std::vector<std::string> again;
      for (const std::string& path : changed)
        for (const std::string& file : ConcernedDocuments(plan_, path))
          if (std::find(again.begin(), again.end(), file) == again.end()) again.push_back(file);
      if (!again.empty() && !Verify(Ordered(again))) break;
    }
    sigaction(SIGINT, &previous[0], nullptr);
    sigaction(SIGTERM, &previous[1], nullptr);
    win::sys::Close(inotify_);
    win::sys::Close(wakeRead_);
    win::sys::Close(wakeWrite);
    wakeWrite = -1;
    Say("watch ended: " + std::to_string(NotFoundCount(state_)) + " not found");
    return 128 + (stopSignal != 0 ? static_cast<int>(stopSignal) : SIGINT);
  }

 private:
  void Replan(const SetGraph& graph, const Results& results) {
    std::vector<std::string> lists;
    for (const std::string& file : options_.files)
      if (IsDomainListName(file))
        lists.push_back(PathNamed(file, results.startDirectory));
    // Documents verified before keep their place when a re-run does not
    // name them: the plan is merged, not replaced.
    WatchPlan fresh = PlanWatch(graph, results, lists, win::ProfilePath());
    if (plan_.documents.empty()) {
      plan_ = std::move(fresh);
      return;
    }
    for (WatchedDocument& document : fresh.documents)
      for (WatchedDocument& known : plan_.documents)
        if (known.file == document.file) known.paths = document.paths;
  }

  void AddWatches() {
    constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
    for (const std::string& directory : WatchedDirectories(plan_)) {
      const int wd = win::sys::InotifyAddWatch(inotify_, directory.c_str(), kMask);
      if (wd >= 0) directories_[wd] = directory;
    }
  }

  // The paths that changed, once the burst is over; empty when a signal
  // came first.
  std::set<std::string> WaitForChanges() {
    std::set<std::string> changed;
    Clock::time_point first{};
    for (;;) {
      int timeout = -1;
      if (!changed.empty()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first).count();
        if (waited >= kBurstCapMs) return changed;
        timeout = static_cast<int>(std::min<long long>(kQuietMs, kBurstCapMs - waited));
      }
      pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
      const int ready = poll(fds, 2, timeout);
      if (stopSignal != 0) return {};
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return changed;  // quiet long enough
      if ((fds[0].revents & POLLIN) == 0) continue;
      if (changed.empty()) first = Clock::now();
      ReadEvents(&changed);
    }
  }

  void ReadEvents(std::set<std::string>* changed) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = win::sys::Read(inotify_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          // Events were lost: everything may have changed.
          for (const WatchedDocument& document : plan_.documents) changed->insert(document.file);
          continue;
        }
        auto directory = directories_.find(event->wd);
        if (directory == directories_.end()) continue;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          changed->insert(directory->second);
          continue;
        }
        if (event->len == 0) continue;
        changed->insert(directory->second + "/" + event->name);
      }
    }
  }

  std::vector<std::string> Ordered(const std::vector<std::string>& files) const {
    std::vector<std::string> ordered;
    for (const WatchedDocument& document : plan_.documents)
      if (std::find(files.begin(), files.end(), document.file) != files.end())
        ordered.push_back(document.file);
    return ordered;
  }

  // Verifies files again and prints what changed. false when the command
  // must end (interrupted, or standard output is gone).
  bool Verify(const std::vector<std::string>& files) {
    VerifyOptions again = options_;
    again.watch = false;
    again.files = files;
    again.silent = true;
    again.quiet = true;
    again.noProgress = true;
    // --write-baseline is the first run's; the re-runs read the baseline.
    again.writeBaseline.reset();
    SetGraph graph;
    Results results;
    ResetForAnotherRun(startDirectory_);
    RunVerify(again, &graph, &results);
    if (results.interrupted) return false;
    const unsigned long before = NotFoundCount(state_);
    std::map<std::string, std::vector<Finding>> now = ByDocument(results);
    std::vector<Finding> appeared, gone;
    for (const std::string& file : files) {
      const std::vector<Finding>& was = state_[file];
      const std::vector<Finding>& is = now[file];
      for (Finding& f : Missing(is, was)) appeared.push_back(std::move(f));
      for (Finding& f : Missing(was, is)) gone.push_back(std::move(f));
      state_[file] = is;
    }
    Print(appeared, gone, results);
    Say("verified " + std::to_string(files.size()) + (files.size() == 1 ? " document" : " documents") +
        " again: " + std::to_string(NotFoundCount(state_)) + " not found (was " +
        std::to_string(before) + ")");
    Replan(graph, results);
    AddWatches();
    return std::ferror(stdout) == 0;
  }

  void Print(const std::vector<Finding>& appeared, const std::vector<Finding>& gone,
             const Results& results) {
    const OutputFormat format = options_.format;
    if (format != OutputFormat::Text && format != OutputFormat::Github) {
      // A document format tells the documents verified again, whole.
      if (!appeared.empty() || !gone.empty()) {
        std::unique_ptr<ResultFormat> writer = MakeResultFormat(format);
        writer->Finish(results, stdout);
      }
      std::fflush(stdout);
      return;
    }
    std::unique_ptr<ResultFormat> writer = MakeResultFormat(format);
    for (const Finding& f : gone) {
      // Said as a compiler says a note, so the same readers take it.
      const std::string line = f.file + ":" + std::to_string(f.where.line) + ":" +
                               std::to_string(f.where.column) + ": note: gone: " +
                               FindingMessage(f) + "\n";
      std::fputs(line.c_str(), stdout);
    }
    for (const Finding& f : appeared) writer->Found(f, stdout);
    std::fflush(stdout);
  }

  VerifyOptions options_;
  std::string startDirectory_;
  WatchPlan plan_;
  std::map<std::string, std::vector<Finding>> state_;
  std::map<int, std::string> directories_;
  int inotify_ = -1;
  int wakeRead_ = -1;
};

}  // namespace

int RunVerifyWatch(const VerifyOptions& options) {
  stopSignal = 0;
  return Watcher(options).Run();
}

}  // namespace app
