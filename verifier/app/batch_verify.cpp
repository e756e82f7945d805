#include "verifier/app/batch_verify.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "platform/dialog.h"
#include "platform/dialog/batch/batch_frontend.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "verifier/app/baseline.h"
#include "verifier/app/batch_options.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/exclude_patterns.h"
#include "verifier/app/line_table.h"
#include "verifier/app/reason_lines.h"
#include "verifier/app/main_window.h"
#include "verifier/app/parallel_verify.h"
#include "verifier/app/step_chains.h"
#include "verifier/app/resources.h"
#include "verifier/app/result_format.h"
#include "verifier/app/verdict_line.h"
#include "verifier/app/verify_watch.h"
#include "verifier/app/write_places.h"
#include "verifier/app/run_summary.h"
#include "verifier/app/set_graph.h"
#include "verifier/app/unreachable_frames.h"
#include "verifier/app/start_verify.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/verdict.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/text_block.h"
#include "verifier/scanner/warnings.h"
#include "verifier/support/side_by_side.h"
#include "verifier/support/support.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

struct BatchState {
  VerifyOptions options;
  std::string outputName;   // -o made full before the first run
  std::string displayName;  // the document of the run as it stands on disk
  std::string loadingName;  // the last document a reference loaded, as it stands on disk
  // The line table and the document it was built for.
  LineTable lines;
  std::string linesDocument;
  win::DWORD linesLength = 0;
  bool linesBuilt = false;
  // What the runs found, for the format that prints it.
  Results results;
  std::string lastFull, lastRelative;  // FromStartDirectory's last answer
  std::unique_ptr<ResultFormat> format;
  bool dialogRan = false;
  bool failed = false;       // a run or a domain list could not be done
  int outputError = 0;       // the first failed write to standard output (errno)
  // Known NOT FOUNDs from --baseline, used up as they are met.
  BaselineMatcher baseline{Baseline{}};
  std::string writeBaselineName;  // made full before the first run
  // Each verdict line is flushed as it is made (see StandardOutputPace).
  bool lineByLine = true;
  // Nothing reads a verdict again once it is printed, nor the frames a run
  // verified: a verdict is counted rather than kept (see Publish), and a
  // worker prints its own (see Made).
  bool verdictsPrintedOnly = false;
  bool progressEnabled = false;
  bool progressShown = false;
  Clock::time_point progressTime{};
  // In a worker of a parallel command: the run's own load is under way,
  // and the renames seen before it (a build renames the index into place).
  bool ownLoadOpen = false;
  long renamesBefore = 0;
  // The documents of the steps, as a parallel command names them.
  std::vector<std::string> stepNames;
  // The graph of the set, when a map, the html page or --unreachable needs it.
  std::unique_ptr<GraphCollector> collector;
  // The warnings published so far, by document, code and place.
  std::unordered_set<std::string> warningsSeen;
  SetGraph graph;
};
BatchState batch;

// While the table of a large document's lines is written behind the walk,
// its text is watched, and a free of the text first waits for the table.
// The text may outlive the batch at the program's end (the order in which
// the two are destroyed is not known): once the batch is going, the wait is
// the guard's, made just before.
bool linesAlive = true;
void FinishLinesBehind() {
  if (linesAlive) batch.lines.Finish();
}
struct LinesGuard {
  ~LinesGuard() {
    batch.lines.Release();
    linesAlive = false;
  }
};
LinesGuard linesGuard;  // destroyed before batch, which it follows

void Complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "xrefscan verify: %s\n", message.c_str());
}

// ---- the pace of standard output ----

// Whoever has a terminal, a pipe or a socket at the other end may be
// reading as the run goes (a CI log, `| head`): a verdict goes out the
// moment it is made. A regular file is read once the command is done or
// stopped, and a stop ends the runs as usual, so nothing made is lost: it
// is written in blocks, and all of it is out before every box, after each
// document and at the end. One write a verdict was a tenth of a large
// document's run.
bool StandardOutputPace(const VerifyOptions& options) {
  if (options.lineBuffered) return true;
  struct stat st{};
  return win::sys::Fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode);
}

// False when a line that had to go out now could not be written.
bool Paced() { return !batch.lineByLine || std::fflush(stdout) == 0; }

// ---- progress on a terminal ----

void ClearProgress() {
  if (!batch.progressShown) return;
  std::fputs("\r\033[K", stderr);
  batch.progressShown = false;
}

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ShowProgress(win::HWND dialog) {
  if (!batch.progressEnabled) return;
  const Clock::time_point now = Clock::now();
  if (batch.progressShown && now - batch.progressTime < std::chrono::milliseconds(100)) return;
  batch.progressTime = now;
  const std::string tail = ": frame " + DlgItemString(dialog, IDC_VERIFYING) + " of " +
                           std::to_string(frameindex::frameIndex.FrameCount);
  std::string name = batch.displayName;
  // One line only: a wrapped line could not be taken back with \r.
  const std::size_t room = static_cast<std::size_t>(TerminalWidth() - 1);
  const std::size_t fixed = tail.size() + 10;  // "xrefscan: " and the tail
  if (fixed + name.size() > room) {
    const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
    name = "..." + name.substr(name.size() - std::min(keep, name.size()));
  }
  const std::string line = "\rxrefscan: " + name + tail + "\033[K";
  std::fputs(line.c_str(), stderr);
  batch.progressShown = true;
}

class VerifyFrontEnd;
void Drive(win::HWND dialog, VerifyFrontEnd& frontEnd);

// The batch front end that works the verify dialog: its driver is Drive.
class VerifyFrontEnd : public win::BatchFrontEnd {
 public:
  VerifyFrontEnd(bool answerYes, bool quiet)
      : BatchFrontEnd([this](win::HWND dialog) { Drive(dialog, *this); }, answerYes) {
    // "Link Verification Complete" and its kind: errors are always told.
    if (quiet) LeaveOut("Status");
  }

  // Verdict lines written so far go out before the box: the box may be the
  // last thing the program does.
  int ShowMessageBox(win::HWND owner, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    ClearProgress();
    std::fflush(stdout);
    return BatchFrontEnd::ShowMessageBox(owner, text, caption, type);
  }

  void ControlChanged(win::HWND dialog, int id) override {
    if (id == IDC_VERIFYING) ShowProgress(dialog);
  }
};

// ---- names ----

// Relative to the directory the command was started in; DOS names with a
// drive and rooted names stay as given.
std::string MakeFull(const std::string& name) {
  if (name.empty() || win::names::IsAnchored(name)) return name;
  return win::FullPath(name.c_str());
}

// The name an editor can open: the entry resolved as the load will resolve
// it, in the letter case of the disk.
std::string DisplayName(const std::string& entry) {
  std::string resolved = win::ResolvePath(entry.c_str());
  if (resolved.empty()) return entry;
  if (resolved[0] != '/') resolved = win::FullPath(resolved.c_str());
  return resolved;
}

// ---- verdicts ----

// Made once per run, after the run loaded its document, as the verdicts
// ask for their lines (see LineTable::BuildBehind).
void IndexLines() {
  const frameindex::Document& doc = frameindex::document;
  if (batch.linesBuilt && batch.linesDocument == checks::report.CurrentIdeFile &&
      batch.linesLength == doc.DocumentLength)
    return;
  // The table reads the text as the walk goes: the text is not let go
  // before the table is whole.
  if (batch.lines.BuildBehind(doc.DocumentText, doc.DocumentLength))
    frameindex::WatchTextReader(doc.DocumentText, FinishLinesBehind);
  batch.linesDocument = checks::report.CurrentIdeFile;
  batch.linesLength = doc.DocumentLength;
  batch.linesBuilt = true;
}

// A name from the start directory, '/'-separated; the full name when it
// lies elsewhere.
std::string FromStartDirectory(const std::string& full) {
  // A document's verdicts all name it: the last answer is kept.
  if (full == batch.lastFull) return batch.lastRelative;
  const std::filesystem::path relative =
      std::filesystem::path(full).lexically_relative(batch.results.startDirectory);
  batch.lastFull = full;
  batch.lastRelative =
      relative.empty() || *relative.begin() == ".." ? full : relative.generic_string();
  return batch.lastRelative;
}

// A reader that went away (`xrefscan verify ... | head`) wants no more:
// the run stops as on a signal, and the end is quiet.
void NoteOutputError() {
  if (batch.outputError == 0) batch.outputError = errno != 0 ? errno : EIO;
  if (batch.outputError == EPIPE) checks::RequestStop(SIGPIPE);
}

// The findings' table is given room for many at its first finding: room
// never written costs no memory, while a table that grows by moving into a
// new block twice its size touches about twice what it ends up holding,
// which was the largest part of a run's page faults.
void MakeRoomForAFinding() {
  constexpr std::size_t FirstRoom = 1u << 15;
  std::vector<Finding>& findings = batch.results.findings;
  if (findings.capacity() < FirstRoom && findings.size() == findings.capacity())
    findings.reserve(FirstRoom);
}

// The NOT FOUND verdicts printed and kept nowhere so far.
unsigned long VerdictsPrintedOnly() {
  const Results::Printed& printed = batch.results.printedOnly;
  return printed.fresh + printed.excluded + printed.known;
}

void CountPrinted(Standing standing) {
  Results::Printed& printed = batch.results.printedOnly;
  ++(standing == Standing::Excluded ? printed.excluded
     : standing == Standing::Known  ? printed.known
                                    : printed.fresh);
}

// A finding put out, in the order of the runs: a verdict's standing comes
// from the baseline as it is used up in that order, and a markup warning
// already said for this run at the same place is not said again. A verdict
// that nothing reads again once printed is only counted. Returns the
// finding's standing.
Standing Publish(Finding&& finding) {
  ClearProgress();
  finding.document = static_cast<int>(batch.results.documents.size());
  if (finding.severity == Severity::Warning) {
    // Building the index and the walk both read every tag, so the load of a
    // document without an index file shows a tag's box twice; as a finding
    // it is said once. Kept in a set: a document may raise many thousands.
    std::string key = std::to_string(finding.document);
    for (const std::string* part : {&finding.code, &finding.file}) key.append(1, '\0').append(*part);
    key.append(1, '\0').append(std::to_string(finding.where.line));
    key.append(1, ':').append(std::to_string(finding.where.column));
    if (!batch.warningsSeen.insert(std::move(key)).second) return finding.standing;
  } else if (MatchesAnyPattern(batch.options.excludes, finding.target)) {
    finding.standing = Standing::Excluded;
  } else if (!batch.baseline.Exhausted() && batch.baseline.Known(BaselineKeyOf(finding))) {
    finding.standing = Standing::Known;
  }
  errno = 0;
  // Out at once where someone may be reading: a job cancelled or killed
  // keeps every verdict printed so far.
  if (batch.verdictsPrintedOnly && finding.severity == Severity::Error) {
    if (!batch.format->Found(finding, stdout) || !Paced()) NoteOutputError();
    CountPrinted(finding.standing);
    return finding.standing;
  }
  MakeRoomForAFinding();
  batch.results.findings.push_back(std::move(finding));
  const Finding& kept = batch.results.findings.back();
  if (!batch.format->Found(kept, stdout) || !Paced()) NoteOutputError();
  return kept.standing;
}

// In a worker, a finding goes to the parent as it is made; the parent
// judges it in order. A verdict that nothing reads again once printed is
// judged and printed here, and the parent is left its bytes to put out and
// its standing to count: decoding, judging and formatting every verdict
// in one process for all the workers made that process the run's
// narrowest part. A markup warning still goes whole: the parent says it
// once where the serial command would, wherever its load was done.
void Made(Finding&& finding) {
  if (!InWorker()) {
    Publish(std::move(finding));
    return;
  }
  if (batch.verdictsPrintedOnly && finding.severity == Severity::Error) {
    WorkerBeginVerdict();
    WorkerEndVerdict(Publish(std::move(finding)));
    return;
  }
  MakeRoomForAFinding();
  batch.results.findings.push_back(std::move(finding));
  WorkerSendFinding(batch.results.findings.back());
}

void PrintVerdict(const checks::Verdict& verdict) {
  ClearProgress();
  Finding finding;
  finding.file =
      verdict.document == checks::report.CurrentIdeFile ? batch.displayName : verdict.document;
  finding.relative = FromStartDirectory(finding.file);
  finding.where = batch.lines.Locate(verdict.offset);
  finding.kind = verdict.kind;
  finding.target = verdict.value;
  finding.tag = verdict.tag;
  finding.attribute = verdict.attribute;
  finding.frame = verdict.frameLabel;
  finding.frameNumber = run.InDocumentHeader ? 0 : run.FrameNumber;
  finding.inDocumentHeader = run.InDocumentHeader;
  finding.pictureLink = verdict.pictureLink;
  finding.document = static_cast<int>(batch.results.documents.size());
  Made(std::move(finding));
}

// ---- markup warnings ----

// Whether the text the scanner reads is the document being verified's: a
// reference into another document loads that one for a while.
bool OnVerifiedDocument() {
  const frameindex::DocumentCache& cache = frameindex::documentCache;
  if (cache.current < 0 || frameindex::document.DocumentText == nullptr) return false;
  return cache.slots[cache.current].ideFile.SameFile(
      frameindex::StampOf(batch.displayName.c_str()));
}

// Where the warning's markup stands, in the document it lies in.
void PlaceWarning(const scanner::Warning& warning, Finding& finding) {
  const frameindex::Document& doc = frameindex::document;
  const char* text = doc.DocumentText;
  const char* opener = scanner::WarningOpener(warning, text);
  const bool inText =
      text != nullptr && opener != nullptr && opener >= text && opener <= text + doc.DocumentLength;
  const auto offset = inText ? static_cast<std::uint32_t>(opener - text) : 0u;
  if (OnVerifiedDocument()) {
    finding.file = batch.displayName;
    // The warnings of the load come before the run's own table is built.
    IndexLines();
    finding.where = batch.lines.Locate(offset);
  } else {
    finding.file = batch.loadingName.empty() ? batch.displayName : batch.loadingName;
    LineTable other;
    if (inText) other.Build(text, doc.DocumentLength);
    finding.where = other.Locate(offset);
  }
  finding.relative = FromStartDirectory(finding.file);
}

void NoteDocument(std::size_t findingsBefore, unsigned long referencesBefore,
                  unsigned long printedBefore);

// A warning keeps its box and becomes a finding too; it never changes the
// exit status. The end of the program is said on standard error with its
// place, in every format, and a document format still writes what the runs
// found so far.
void NoteWarning(const scanner::Warning& warning) {
  ClearProgress();
  Finding finding;
  finding.severity = Severity::Warning;
  finding.code = warning.code;
  finding.message = warning.text;
  finding.document = static_cast<int>(batch.results.documents.size());
  PlaceWarning(warning, finding);
  errno = 0;
  if (!warning.fatal) {
    Made(std::move(finding));
    return;
  }
  std::fflush(stdout);
  const std::string line = FormatWarningLine(finding.file, finding.where, "", warning.text, "error");
  std::fputs(line.c_str(), stderr);
  NoteDocument(batch.results.findings.size(), checks::report.ReferencesChecked,
               VerdictsPrintedOnly());
  DocumentOutcome& last = batch.results.documents.back();
  last.completed = false;
  last.verified.clear();  // what the run had reached is not known here
  last.reason = warning.text + " (" + std::to_string(finding.where.line) + ":" +
                std::to_string(finding.where.column) + ")";
  if (InWorker()) {
    // The parent holds what the other runs found.
    WorkerSendDocument(last);
    WorkerSendFinish();
    return;
  }
  batch.format->Finish(batch.results, stdout);
  std::fflush(stdout);
}

// What stands for one document in the loads of parallel runs.
std::string LoadKey(const std::string& displayName) {
  std::string key = displayName;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

long Renames() { return win::sys::CallCount(win::sys::Call::Rename); }

// A load for a reference into another document, noting which one: its
// warnings name it.
int LoadNoting(char* name) {
  batch.loadingName = DisplayName(name);
  if (!InWorker()) return frameindex::LoadIdeFile(name);
  WorkerLoadBegin(LoadKey(batch.loadingName));
  const long before = Renames();
  const int loaded = frameindex::LoadIdeFile(name);
  WorkerLoadEnd(loaded != 0 && Renames() != before);
  return loaded;
}

// A lookup that a kept index answered stands for a load served from memory:
// a worker tells it as one, so that the parent knows every run that loads
// a document, as the boxes of its index build belong to the first of them.
void NoteAnsweredWithoutLoad(const char* name) {
  if (!InWorker()) return;
  WorkerLoadBegin(LoadKey(DisplayName(name)));
  WorkerLoadEnd(false);
}

// In a worker, the run's own load of its document is told like any other:
// it begins as Start Verify is pressed and ends once the document is
// loaded, or with the run when it could not be.
void BeginOwnLoad() {
  if (!InWorker()) return;
  WorkerLoadBegin(LoadKey(batch.displayName));
  batch.renamesBefore = Renames();
  batch.ownLoadOpen = true;
}

void EndOwnLoad(bool loaded) {
  if (!batch.ownLoadOpen) return;
  batch.ownLoadOpen = false;
  WorkerLoadEnd(loaded && Renames() != batch.renamesBefore);
}

// The run is over: the table of its document's lines is let go of the
// text, which need no longer be watched for it; the next run makes its own.
void FinishLines() {
  batch.lines.Release();
  batch.linesBuilt = false;
  frameindex::WatchTextReader(nullptr, nullptr);
}

void AfterOwnLoad() {
  IndexLines();
  EndOwnLoad(true);
}

// The frames the run walked, in order, from the start frame to the last
// one it reached; a record that names no frame was passed over.
std::vector<FrameOutcome> VerifiedFrames() {
  int last = run.Start - 1;
  switch (run.LastResult) {
    case RunResult::Completed:
    case RunResult::ReportWriteFailed:
      last = run.End;
      break;
    case RunResult::ReloadFailed:
    case RunResult::Interrupted:
      last = run.FrameNumber;
      break;
    default:
      return {};
  }
  // After a failed reload the index is no longer the document's.
  const bool labels = run.LastResult != RunResult::ReloadFailed;
  std::vector<FrameOutcome> frames;
  if (last >= run.Start) frames.reserve(static_cast<std::size_t>(last - run.Start + 1));
  for (int n = run.Start; n <= last; ++n) {
    const frameindex::FrameIndexRecord* record = labels ? frameindex::GetFrameRecord(
        frameindex::frameIndex.FrameIndex, frameindex::frameIndex.FrameCount, n) : nullptr;
    FrameOutcome frame;
    frame.number = n;
    if (record != nullptr) frame.label.assign(record->label, strnlen(record->label, sizeof record->label));
    else if (labels) continue;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// One press of Start Verify, as the formats tell it.
void NoteDocument(std::size_t findingsBefore, unsigned long referencesBefore,
                  unsigned long printedBefore) {
  DocumentOutcome outcome;
  outcome.file = batch.displayName;
  outcome.relative = FromStartDirectory(outcome.file);
  if (run.LastResult != RunResult::LoadFailed) outcome.frames = frameindex::frameIndex.FrameCount;
  outcome.references = checks::report.ReferencesChecked - referencesBefore;
  // Markup warnings are findings too, but not verdicts.
  for (std::size_t i = findingsBefore; i < batch.results.findings.size(); ++i)
    if (batch.results.findings[i].severity == Severity::Error) ++outcome.notFound;
  outcome.notFound += VerdictsPrintedOnly() - printedBefore;
  outcome.completed = run.LastResult == RunResult::Completed;
  // Read only by the document formats, at their end.
  if (!batch.verdictsPrintedOnly) outcome.verified = VerifiedFrames();
  batch.results.documents.push_back(std::move(outcome));
  errno = 0;
  if (std::fflush(stdout) != 0) NoteOutputError();
}

// Standard output is flushed and checked once more at the end: a verdict
// that never reached it must not pass for a clean run.
bool OutputWritten() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) NoteOutputError();
  if (batch.outputError == 0) return true;
  if (batch.outputError == EPIPE) return false;
  Complain(std::string("write error on standard output: ") + std::strerror(batch.outputError));
  return false;
}

// The baseline --write-baseline writes: every NOT FOUND the runs found
// that no --exclude pattern took, known or new.
Baseline NewBaseline() {
  Baseline baseline;
  for (const Finding& finding : batch.results.findings)
    if (finding.severity == Severity::Error && finding.standing != Standing::Excluded)
      ++baseline[BaselineKeyOf(finding)];
  return baseline;
}

// After a box that ended the run early: one line that says why.
void ExplainEarlyEnd(const std::string& entry) {
  PrintReasonLine({batch.results.startDirectory, FromStartDirectory(batch.displayName), entry});
}

// ---- signals ----

void OnStopSignal(int signal) { checks::RequestStop(signal); }

// SIGINT and SIGTERM ask the run to stop before its next reference; a
// second one ends the program at once (the handler is reset). A closed
// pipe is told by EPIPE, not by a signal. A signal the command was started
// ignoring (a job started in the background) stays ignored. Everything is
// put back on the way out.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction stop{};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i) {
      sigaction(kStopSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &stop, nullptr);
    }
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
  }
  ~StopSignals() {
    for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kStopSignals[2] = {SIGINT, SIGTERM};
  struct sigaction previous_[2]{};
  struct sigaction previousPipe_{};
};

// Progress is drawn for a person watching a terminal that can take it back.
bool ProgressWanted(const VerifyOptions& options) {
  if (options.noProgress || options.quiet || isatty(STDERR_FILENO) == 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// ---- the driver ----

int EntryCount(win::HWND dialog) {
  return static_cast<int>(win::SendDlgItemMessage(dialog, IDC_FILELIST, win::LB_GETCOUNT, 0, 0));
}

struct Step {
  int entry;
  bool repeat;  // press Start Verify again, nothing selected or typed
};

// Adds every FILE as the dialog's buttons would and returns the runs to do.
std::vector<Step> AddFiles(win::HWND dialog, VerifyFrontEnd& frontEnd) {
  std::vector<Step> steps;
  int lastIdeEntry = -1;  // the entry of the FILE before, when it was a document
  const std::vector<std::string>& files = batch.options.files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const bool list = IsDomainListName(file);
    if (!list && lastIdeEntry >= 0 && file == files[i - 1]) {
      steps.push_back({lastIdeEntry, true});
      continue;
    }
    lastIdeEntry = -1;
    const int before = EntryCount(dialog);
    const std::size_t boxes = frontEnd.BoxCount();
    frontEnd.QueueFile(MakeFull(file));
    win::user::Click(dialog, list ? IDC_ADDDOMAIN : IDC_ADDIDE);
    const int after = EntryCount(dialog);
    if (list && frontEnd.BoxCount() != boxes) {
      batch.failed = true;  // the box said the list could not be opened
      continue;
    }
    if (!list && after == before) {
      Complain(file + ": the name is longer than a file dialog takes (255 characters)");
      batch.failed = true;
      continue;
    }
    for (int entry = before; entry < after; ++entry) steps.push_back({entry, false});
    if (!list) lastIdeEntry = before;
  }
  return steps;
}

// Whether the run just done walked the document header and every frame, so
// that the frames it did not reach are known.
bool WalkedWhole() {
  return run.LastResult == RunResult::Completed && run.Start == 1 &&
         run.End == frameindex::frameIndex.FrameCount;
}

// The frames nothing reaches, as warnings after every run's findings.
void NoteUnreachable() {
  if (batch.results.documents.empty()) return;  // nothing was verified: that was said
  if (!ReachabilityKnown(batch.graph)) {
    Complain("--unreachable: not every frame of the set was verified (a run ended early, or "
             "--start or --one-frame was given); no frame is judged unreachable");
    return;
  }
  for (Finding& finding : UnreachableFindings(batch.graph, batch.results)) {
    batch.results.findings.push_back(std::move(finding));
    errno = 0;
    if (!batch.format->Found(batch.results.findings.back(), stdout) || !Paced()) NoteOutputError();
  }
}

// ---- runs side by side (--jobs) ----

// Set once the workers have done every step: the loop below then has
// nothing left to do in this process.
bool stepsDoneInParallel = false;

// The number of processes when --jobs is not given: one a core this
// process may run on, at most 16.
int DefaultJobs() { return static_cast<int>(std::min(UsableCores(), 16u)); }

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What a step shares with other steps, which then have to run in order in
// one process: its report, its entry in the list (a repeat presses Start
// Verify again on it), and its document, both by the text a run compares
// with the run before (the file header, a one-frame run's error count) and
// as it stands on disk. A blank entry loads nothing and shares nothing.
std::vector<std::string> StepKeys(win::HWND dialog, const Step& step, const std::string& entry,
                                  const std::string& display) {
  if (entry.find_first_not_of(" \t") == std::string::npos) return {};
  std::vector<char> normal(entry.begin(), entry.end());
  normal.push_back('\0');
  NormalizeFileName(normal.data());
  return {"report " + Lowered(DlgItemString(dialog, IDC_OUTPUTFILE)),
          "entry " + std::to_string(step.entry), "text " + Lowered(normal.data()),
          "document " + Lowered(display)};
}

// Whether the entry names its document whatever directory and drive are
// current: a full name, or a relative line found from its list's directory.
bool SelfStanding(win::HWND dialog, const Step& step, const std::string& entry) {
  // A blank entry fails to load from wherever the last load left off.
  if (entry.find_first_not_of(" \t") == std::string::npos) return false;
  if (entry[0] == '/' || entry[0] == '\\') return true;
  const bool drive = entry.size() >= 3 && std::isalpha(static_cast<unsigned char>(entry[0])) &&
                     entry[1] == ':';
  if (drive) return entry[2] == '/' || entry[2] == '\\';
  return !EntryDirectory(dialog, step.entry, entry).empty();
}

void PutOut(std::string_view bytes) {
  ClearProgress();
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || !Paced())
    NoteOutputError();
}

void PutErr(const std::string& bytes) {
  ClearProgress();
  std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

// A worker that died took its runs with it: each is a run that could not
// be done, and says why.
void StepLost(std::size_t step, const std::string& why) {
  const std::string& name = batch.stepNames[step];
  Complain(name + ": " + why);
  DocumentOutcome lost;
  lost.file = name;
  lost.relative = FromStartDirectory(name);
  lost.reason = why;
  batch.results.documents.push_back(std::move(lost));
  batch.failed = true;
}

// While runs go side by side, the progress line tells the run the output
// has reached and how many are done.
void ShowStepProgress(std::size_t done, std::size_t total) {
  if (!batch.progressEnabled || done >= batch.stepNames.size()) return;
  const Clock::time_point now = Clock::now();
  if (batch.progressShown && now - batch.progressTime < std::chrono::milliseconds(100)) return;
  batch.progressTime = now;
  const std::string tail = ": " + std::to_string(done) + " of " + std::to_string(total) + " done";
  std::string name = batch.stepNames[done];
  const std::size_t room = static_cast<std::size_t>(TerminalWidth() - 1);
  const std::size_t fixed = tail.size() + 10;
  if (fixed + name.size() > room) {
    const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
    name = "..." + name.substr(name.size() - std::min(keep, name.size()));
  }
  std::fputs(("\rxrefscan: " + name + tail + "\033[K").c_str(), stderr);
  batch.progressShown = true;
}

// With more than one process allowed and steps that do not depend on each
// other, the steps are done by workers and put out here in order; each
// worker comes back from here to do its own steps in the loop of Drive.
// Otherwise nothing is done here, and the loop does every step.
void VerifyStepsInParallel(win::HWND dialog, const std::vector<Step>& steps, bool* documentNamed) {
  stepsDoneInParallel = false;
  const int jobs = batch.options.jobs.value_or(DefaultJobs());
  // The graph of the set is gathered in this process as the runs go.
  if (jobs < 2 || steps.size() < 2 || batch.collector) return;
  const VerifyOptions& options = batch.options;
  std::vector<std::vector<std::string>> keys;
  bool named = false;
  batch.stepNames.clear();
  for (const Step& step : steps) {
    // Selected as the run will select it: the report it proposes is the
    // one the run writes.
    if (!step.repeat) {
      win::user::Select(dialog, IDC_FILELIST, step.entry);
      if (options.output) win::SetDlgItemText(dialog, IDC_OUTPUTFILE, batch.outputName.c_str());
      if (options.start) win::SetDlgItemText(dialog, IDC_STARTFRAME, options.start->c_str());
    }
    std::string entry;
    ListEntryString(dialog, IDC_FILELIST, step.entry, &entry);
    named = named || entry.find_first_not_of(" \t") != std::string::npos;
    batch.stepNames.push_back(DisplayName(EntryName(dialog, step.entry, entry)));
    keys.push_back(StepKeys(dialog, step, entry, batch.stepNames.back()));
    // Found from the directory or drive an earlier run's loads left
    // current: done after that run, by the same process.
    if (keys.size() > 1 && !SelfStanding(dialog, step, entry)) {
      const std::string after = "after " + std::to_string(keys.size() - 2);
      keys.back().push_back(after);
      keys[keys.size() - 2].push_back(after);
    }
  }
  const std::vector<StepChain> chains = ChainSteps(keys);
  if (chains.size() < 2) return;

  ParallelHooks hooks;
  hooks.out = PutOut;
  hooks.err = PutErr;
  hooks.found = [](Finding&& finding) { Publish(std::move(finding)); };
  hooks.verdicts = [](const Results::Printed& counts, std::string_view bytes) {
    Results::Printed& printed = batch.results.printedOnly;
    printed.fresh += counts.fresh;
    printed.excluded += counts.excluded;
    printed.known += counts.known;
    PutOut(bytes);
  };
  hooks.document = [](DocumentOutcome&& document) {
    batch.results.documents.push_back(std::move(document));
    if (std::fflush(stdout) != 0) NoteOutputError();
  };
  hooks.finish = [] {
    ClearProgress();
    batch.format->Finish(batch.results, stdout);
    std::fflush(stdout);
  };
  hooks.stepEnded = [](const StepResult& result) {
    if (result.failed) batch.failed = true;
  };
  hooks.stepLost = StepLost;
  hooks.exitProgram = [](int status) {
    ClearProgress();
    std::fflush(stdout);
    win::ExitProgram(status);
  };
  hooks.progress = ShowStepProgress;
  batch.lines.Release();  // a forked worker would wait for a thread it has not
  switch (RunChainsInParallel(chains, std::min<int>(jobs, static_cast<int>(chains.size())), hooks)) {
    case ParallelOutcome::NotStarted:
      return;
    case ParallelOutcome::Worker:
      // The parent draws the progress line; the worker's would be its own.
      batch.progressEnabled = false;
      batch.progressShown = false;
      return;
    case ParallelOutcome::Done:
      ClearProgress();
      stepsDoneInParallel = true;
      *documentNamed = named;
      return;
  }
}

// Whether this process does the step: in a worker, the steps of its chain;
// after the workers did them all, none.
bool StepIsOurs(std::size_t step) {
  if (InWorker()) return WorkerRunsStep(step);
  return !stepsDoneInParallel;
}

// In a worker: the step is over; the parent learns how it ended.
void StepEnds() {
  if (!InWorker()) return;
  StepResult result;
  result.result = static_cast<int>(run.LastResult);
  result.failed = run.LastResult != RunResult::Completed && run.LastResult != RunResult::Interrupted;
  WorkerStepEnd(result, batch.results.documents.back());
  // The parent holds what the run found and its outcome; kept here too,
  // they would only grow the worker into fresh memory document after
  // document.
  batch.results.findings.clear();
  batch.results.documents.clear();
}

void Drive(win::HWND dialog, VerifyFrontEnd& frontEnd) {
  batch.dialogRan = true;
  const VerifyOptions& options = batch.options;
  if (options.output) batch.outputName = MakeFull(*options.output);
  if (options.allMessages) win::user::Click(dialog, IDC_ALLMESSAGES);
  if (options.append) win::user::Click(dialog, IDC_APPEND);
  if (options.oneFrame) win::user::Click(dialog, IDC_VERIFYONE);

  const std::vector<Step> steps = AddFiles(dialog, frontEnd);
  bool documentNamed = false;
  VerifyStepsInParallel(dialog, steps, &documentNamed);
  for (const Step& step : steps) {
    if (checks::StopRequested()) break;
    if (!StepIsOurs(static_cast<std::size_t>(&step - steps.data()))) continue;
    if (!step.repeat) {
      win::user::Select(dialog, IDC_FILELIST, step.entry);
      // Put there by the program, not typed: the upper-case style does
      // not apply.
      if (options.output) win::SetDlgItemText(dialog, IDC_OUTPUTFILE, batch.outputName.c_str());
      if (options.start) win::SetDlgItemText(dialog, IDC_STARTFRAME, options.start->c_str());
    }
    std::string entry;
    ListEntryString(dialog, IDC_FILELIST, step.entry, &entry);
    documentNamed = documentNamed || entry.find_first_not_of(" \t") != std::string::npos;
    // A relative entry of a domain list is found from the list's directory.
    batch.displayName = DisplayName(EntryName(dialog, step.entry, entry));
    const std::size_t findingsBefore = batch.results.findings.size();
    const unsigned long printedBefore = VerdictsPrintedOnly();
    const unsigned long referencesBefore = checks::report.ReferencesChecked;
    if (batch.collector)
      batch.collector->BeginEntry(batch.displayName, FromStartDirectory(batch.displayName));
    BeginOwnLoad();
    win::user::Click(dialog, IDC_STARTVERIFY);
    FinishLines();
    EndOwnLoad(false);
    ClearProgress();
    NoteDocument(findingsBefore, referencesBefore, printedBefore);
    if (batch.collector) batch.collector->EndEntry(WalkedWhole());
    ExplainEarlyEnd(entry);
    if (run.LastResult != RunResult::Completed && run.LastResult != RunResult::Interrupted)
      batch.failed = true;
    StepEnds();
  }
  if (InWorker()) WorkerDone();
  // A mistyped or empty list must not pass for a clean set of documents.
  if (!documentNamed && !checks::StopRequested() && (!steps.empty() || !batch.failed)) {
    Complain(steps.empty() ? "no document to verify: the domain lists name none"
                           : "no document to verify: every line of the domain lists is blank");
    batch.failed = true;
  }
  win::user::Click(dialog, IDC_EXIT);
}

}  // namespace

int RunVerifyCommand(const std::vector<std::string>& args) {
  VerifyOptions options;
  std::string error;
  switch (ParseVerifyArguments(args, &options, &error)) {
    case ParseOutcome::Help:
      std::fputs(VerifyUsage, stdout);
      return 0;
    case ParseOutcome::Version:
      std::fputs("xrefscan " ZUVA_VERSION "\n", stdout);
      return 0;
    case ParseOutcome::Error:
      Complain(error);
      std::fputs("Try 'xrefscan verify --help'.\n", stderr);
      return 1;
    case ParseOutcome::Run:
      break;
  }
  if (options.watch) return RunVerifyWatch(options);
  return RunVerify(options, nullptr);
}

int RunVerify(const VerifyOptions& options, SetGraph* graph, Results* results) {
  // Nobody works the dialog or answers a box: what one run looked up
  // serves the next, as long as the program's own changes are followed.
  win::names::Unattended unattended;
  batch = BatchState{};
  batch.options = options;
  batch.lineByLine = StandardOutputPace(batch.options);
  std::string error;
  const Clock::time_point started = Clock::now();
  batch.progressEnabled = ProgressWanted(batch.options);
  batch.results.startDirectory = win::CurrentDirectory();
  // Made full now: the runs change the current directory.
  if (batch.options.writeBaseline) batch.writeBaselineName = MakeFull(*batch.options.writeBaseline);
  if (batch.options.baseline) {
    Baseline known;
    if (!ReadBaselineFile(*batch.options.baseline, &known, &error)) {
      Complain("--baseline " + error);
      return 1;
    }
    batch.baseline = BaselineMatcher(std::move(known));
  }
  const bool graphWanted = graph != nullptr || batch.options.unreachable ||
                           batch.options.format == OutputFormat::Html;
  if (graphWanted) batch.collector = std::make_unique<GraphCollector>(batch.results.startDirectory);
  if (batch.options.silent)
    batch.format = MakeSilentFormat();
  else if (batch.options.format == OutputFormat::Html)
    batch.format = MakeHtmlFormat(&batch.graph);
  else
    batch.format = MakeResultFormat(batch.options.format);
  batch.verdictsPrintedOnly = results == nullptr && !graphWanted &&
                              !batch.format->ReadsFindingsAtFinish() && !batch.options.baseline &&
                              batch.writeBaselineName.empty();

  checks::ClearStopRequest();
  StopSignals signals;
  VerifyFrontEnd frontEnd(batch.options.yes, batch.options.quiet);
  {
    // Put back also when the program ends inside the run (an unrecoverable
    // error reaches the exit hook as an exception in tests and harnesses),
    // so that nothing is left pointing at this front end.
    struct Hooks {
      win::FrontEnd* previous;
      explicit Hooks(win::FrontEnd* own) : previous(win::SetFrontEnd(own)) {
        checks::SetVerdictSink(PrintVerdict);
        run.AfterLoad = AfterOwnLoad;
        if (batch.collector) {
          run.AfterLoad = [] {
            IndexLines();
            batch.collector->DocumentLoaded();
          };
          checks::SetVerdictObserver(
              [](const checks::Verdict& verdict, bool found) { batch.collector->Observe(verdict, found); });
        }
        scanner::SetWarningSink(NoteWarning);
        checks::referenceHooks.LoadIdeFile = LoadNoting;
        checks::referenceHooks.loadsMaySkipKnown = true;  // it only notes the loads
        checks::referenceHooks.NoteAnsweredWithoutLoad = NoteAnsweredWithoutLoad;
      }
      ~Hooks() {
        run.AfterLoad = nullptr;
        scanner::SetWarningSink(nullptr);
        checks::referenceHooks.LoadIdeFile = nullptr;
        checks::referenceHooks.loadsMaySkipKnown = false;
        checks::referenceHooks.NoteAnsweredWithoutLoad = nullptr;
        checks::SetVerdictSink(nullptr);
        checks::SetVerdictObserver(nullptr);
        win::SetFrontEnd(previous);
      }
    } hooks(&frontEnd);
    PlaceWrites(batch.options.indexDir, batch.options.reportDir);
    VerifierMain(nullptr, nullptr, "", win::SW_HIDE);
    PrintStartupReason();
  }
  ClearProgress();
  const int stop = checks::StopReason();
  batch.results.interrupted = stop == SIGINT || stop == SIGTERM;
  if (batch.collector) {
    batch.graph = batch.collector->Finish();
    if (batch.options.unreachable && !batch.results.interrupted) NoteUnreachable();
  }
  errno = 0;
  if (!batch.format->Finish(batch.results, stdout)) NoteOutputError();

  RunSummary summary = Summarize(batch.results);
  summary.fixed = batch.baseline.Fixed();
  summary.stopSignal = batch.results.interrupted ? stop : 0;
  summary.failed = !OutputWritten() || !batch.dialogRan || batch.failed;
  if (!batch.writeBaselineName.empty()) {
    if (summary.failed || summary.interrupted) {
      // A baseline from runs cut short would drop the breaks not reached.
      Complain(batch.writeBaselineName + " not written: not every document was verified");
      summary.failed = true;
    } else if (!WriteBaselineFile(batch.writeBaselineName, NewBaseline(), &error)) {
      Complain(error);
      summary.failed = true;
    }
  }
  summary.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::fflush(stdout);
  // A reader that closed the pipe ended the command: nothing more is said.
  if (batch.outputError != EPIPE && !batch.options.silent)
    std::fputs(FormatRunSummary(summary, batch.options.quiet).c_str(), stderr);
  // Put back for whoever calls next (tests, harnesses).
  checks::ClearStopRequest();
  if (graph != nullptr) *graph = std::move(batch.graph);
  if (results != nullptr) *results = std::move(batch.results);
  return ExitStatus(summary);
}

void ResetBatchState() { batch = BatchState{}; }

}  // namespace app
