#include "verifier/app/batch_verify.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/dialog.h"
#include "platform/dialog/batch/batch_frontend.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/names.h"
#include "verifier/app/batch_options.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/line_table.h"
#include "verifier/app/reason_lines.h"
#include "verifier/app/main_window.h"
#include "verifier/app/resources.h"
#include "verifier/app/result_format.h"
#include "verifier/app/start_verify.h"
#include "verifier/app/write_places.h"
#include "verifier/checks/report.h"
#include "verifier/frameindex/frameindex.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

struct BatchState {
  VerifyOptions options;
  std::string outputName;   // -o made full before the first run
  std::string displayName;  // the document of the run as it stands on disk
  // The line table and the document it was built for.
  LineTable lines;
  std::string linesDocument;
  win::DWORD linesLength = 0;
  bool linesBuilt = false;
  unsigned long verdicts = 0;
  // What the runs found, for the format that prints it.
  Results results;
  std::unique_ptr<ResultFormat> format;
  bool dialogRan = false;
  bool failed = false;       // a run or a domain list could not be done
  bool foundErrors = false;  // a run ended with errors counted
  int outputError = 0;       // the first failed write to standard output (errno)
  bool progressEnabled = false;
  bool progressShown = false;
  Clock::time_point progressTime{};
};
BatchState batch;

void Complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "xrefscan verify: %s\n", message.c_str());
}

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
  explicit VerifyFrontEnd(bool answerYes)
      : BatchFrontEnd([this](win::HWND dialog) { Drive(dialog, *this); }, answerYes) {}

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

// Built once per document, after the run loaded it: every verdict of the
// document is then a binary search.
void IndexLines() {
  const frameindex::Document& doc = frameindex::document;
  if (batch.linesBuilt && batch.linesDocument == checks::report.CurrentIdeFile &&
      batch.linesLength == doc.DocumentLength)
    return;
  batch.lines.Build(doc.DocumentText, doc.DocumentLength);
  batch.linesDocument = checks::report.CurrentIdeFile;
  batch.linesLength = doc.DocumentLength;
  batch.linesBuilt = true;
}

// A name from the start directory, '/'-separated; the full name when it
// lies elsewhere.
std::string FromStartDirectory(const std::string& full) {
  const std::filesystem::path relative =
      std::filesystem::path(full).lexically_relative(batch.results.startDirectory);
  if (relative.empty() || *relative.begin() == "..") return full;
  return relative.generic_string();
}

void NoteOutputError() {
  if (batch.outputError == 0) batch.outputError = errno != 0 ? errno : EIO;
}

void PrintVerdict(const checks::Verdict& verdict) {
  ++batch.verdicts;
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
  finding.inDocumentHeader = run.InDocumentHeader;
  finding.pictureLink = verdict.pictureLink;
  batch.results.findings.push_back(finding);
  errno = 0;
  if (!batch.format->Found(batch.results.findings.back(), stdout)) NoteOutputError();
}

// One press of Start Verify, as the formats tell it.
void NoteDocument(std::size_t findingsBefore, unsigned long referencesBefore) {
  DocumentOutcome outcome;
  outcome.file = batch.displayName;
  outcome.relative = FromStartDirectory(outcome.file);
  if (run.LastResult != RunResult::LoadFailed) outcome.frames = frameindex::frameIndex.FrameCount;
  outcome.references = checks::report.ReferencesChecked - referencesBefore;
  outcome.notFound = batch.results.findings.size() - findingsBefore;
  outcome.completed = run.LastResult == RunResult::Completed;
  batch.results.documents.push_back(std::move(outcome));
}

// Standard output is flushed and checked once more at the end: a verdict
// that never reached it must not pass for a clean run.
bool OutputWritten() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) NoteOutputError();
  if (batch.outputError == 0) return true;
  Complain(std::string("write error on standard output: ") + std::strerror(batch.outputError));
  return false;
}

// After a box that ended the run early: one line that says why.
void ExplainEarlyEnd(const std::string& entry) {
  PrintReasonLine({batch.results.startDirectory, FromStartDirectory(batch.displayName), entry});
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

void Drive(win::HWND dialog, VerifyFrontEnd& frontEnd) {
  batch.dialogRan = true;
  const VerifyOptions& options = batch.options;
  if (options.output) batch.outputName = MakeFull(*options.output);
  if (options.allMessages) win::user::Click(dialog, IDC_ALLMESSAGES);
  if (options.append) win::user::Click(dialog, IDC_APPEND);
  if (options.oneFrame) win::user::Click(dialog, IDC_VERIFYONE);

  for (const Step& step : AddFiles(dialog, frontEnd)) {
    if (!step.repeat) {
      win::user::Select(dialog, IDC_FILELIST, step.entry);
      // Put there by the program, not typed: the upper-case style does
      // not apply.
      if (options.output) win::SetDlgItemText(dialog, IDC_OUTPUTFILE, batch.outputName.c_str());
      if (options.start) win::SetDlgItemText(dialog, IDC_STARTFRAME, options.start->c_str());
    }
    std::string entry;
    ListEntryString(dialog, IDC_FILELIST, step.entry, &entry);
    batch.displayName = DisplayName(entry);
    const std::size_t findingsBefore = batch.results.findings.size();
    const unsigned long referencesBefore = checks::report.ReferencesChecked;
    win::user::Click(dialog, IDC_STARTVERIFY);
    ClearProgress();
    NoteDocument(findingsBefore, referencesBefore);
    ExplainEarlyEnd(entry);
    if (run.LastResult != RunResult::Completed) batch.failed = true;
    if (checks::report.FileErrorCount > 0) batch.foundErrors = true;
  }
  win::user::Click(dialog, IDC_EXIT);
}

}  // namespace

int RunVerifyCommand(const std::vector<std::string>& args) {
  batch = BatchState{};
  std::string error;
  switch (ParseVerifyArguments(args, &batch.options, &error)) {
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
  batch.progressEnabled = isatty(STDERR_FILENO) != 0;
  batch.results.startDirectory = win::CurrentDirectory();
  batch.format = MakeResultFormat(batch.options.format);

  VerifyFrontEnd frontEnd(batch.options.yes);
  {
    // Put back also when the program ends inside the run (an unrecoverable
    // error reaches the exit hook as an exception in tests and harnesses),
    // so that nothing is left pointing at this front end.
    struct Hooks {
      win::FrontEnd* previous;
      explicit Hooks(win::FrontEnd* own) : previous(win::SetFrontEnd(own)) {
        checks::SetVerdictSink(PrintVerdict);
        run.AfterLoad = IndexLines;
      }
      ~Hooks() {
        run.AfterLoad = nullptr;
        checks::SetVerdictSink(nullptr);
        win::SetFrontEnd(previous);
      }
    } hooks(&frontEnd);
    PlaceWrites(batch.options.indexDir, batch.options.reportDir);
    VerifierMain(nullptr, nullptr, "", win::SW_HIDE);
    PrintStartupReason();
  }
  ClearProgress();
  errno = 0;
  if (!batch.format->Finish(batch.results, stdout)) NoteOutputError();

  if (!OutputWritten() || !batch.dialogRan || batch.failed) return 1;
  return batch.verdicts > 0 || batch.foundErrors ? 2 : 0;
}

void ResetBatchState() { batch = BatchState{}; }

}  // namespace app
