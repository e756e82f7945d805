#include "verifier/lsp/check_document.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dialog.h"
#include "platform/dialog/batch/batch_frontend.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/process.h"
#include "verifier/app/verdict_line.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/reset_state.h"
#include "verifier/checks/verify_frame.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/scanner/warnings.h"

namespace lsp {

namespace {

// Boxes become text: a language server has no one to answer them, and a
// box must never wait. Questions get the answer the batch command gives
// without --yes.
struct CheckContext {
  std::string document;  // the native name being checked
  std::string loading;   // the native name whose text is current
  bool inDocumentHeader = false;
  CheckResult* result = nullptr;
};
CheckContext* context = nullptr;

bool SameName(const std::string& a, const std::string& b);

// Boxes become text: a language server has no one to answer them, and a
// box must never wait. Questions get the answer the batch command gives
// without --yes.
class TextFrontEnd : public win::BatchFrontEnd {
 public:
  explicit TextFrontEnd(std::vector<std::string>* logs) : BatchFrontEnd(nullptr), logs_(logs) {}
  int ShowMessageBox(win::HWND, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    // Warnings and the unrecoverable end are findings already, and the
    // document's own duplicate labels are shown where they stand (from its
    // text: the box comes only when an index is built).
    const bool own = context != nullptr &&
                     (context->loading.empty() || SameName(context->loading, context->document));
    if (caption != "Processing Error" && text != "Unrecoverable Error!" &&
        !(own && caption == "Duplicate Frame Label"))
      logs_->push_back(caption + ": " + text);
    return win::DefaultBoxAnswer(type, false);
  }

 private:
  std::vector<std::string>* logs_;
};

std::string Native(const char* name) {
  std::string resolved = win::ResolvePath(name);
  if (resolved.empty()) return name;
  if (resolved[0] != '/') resolved = win::FullPath(resolved.c_str());
  return resolved;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Notes which document a cross-document lookup makes current: a warning
// raised while it is belongs to that one.
int LoadNoting(char* name) {
  const std::string native = Native(name);
  const int loaded = frameindex::LoadIdeFile(name);
  context->loading = loaded ? native : std::string();
  if (!SameName(native, context->document)) {
    std::vector<std::string>& others = context->result->others;
    if (std::find(others.begin(), others.end(), native) == others.end()) others.push_back(native);
  }
  return loaded;
}

void NoteVerdict(const checks::Verdict& verdict) {
  CheckFinding finding;
  finding.offset = verdict.offset;
  finding.code = checks::EntryKindWord(verdict.kind);
  finding.message = app::FormatVerdictMessage(verdict, context->inDocumentHeader);
  context->result->findings.push_back(std::move(finding));
}

void NoteWarning(const scanner::Warning& warning) {
  const frameindex::Document& doc = frameindex::document;
  const char* text = doc.DocumentText;
  const char* opener = scanner::WarningOpener(warning, text);
  const bool inText =
      text != nullptr && opener != nullptr && opener >= text && opener <= text + doc.DocumentLength;
  const auto offset = inText ? static_cast<std::uint32_t>(opener - text) : 0u;
  const std::string message = app::FormatWarningMessage(warning.code, warning.text);
  const bool here = context->loading.empty() || SameName(context->loading, context->document);
  if (!here) {
    context->result->logs.push_back(context->loading + ": " + message);
    if (!warning.fatal) return;
  }
  CheckFinding finding;
  finding.offset = here ? offset : 0;
  finding.warning = true;
  finding.fatal = warning.fatal;
  finding.code = warning.code;
  finding.message = here ? message
                         : "the document " + context->loading +
                               " that a reference loads ends the run: " + message;
  // Building the index and the walk both read every tag: said once.
  for (const CheckFinding& seen : context->result->findings)
    if (seen.warning && seen.code == finding.code && seen.offset == finding.offset) return;
  context->result->findings.push_back(std::move(finding));
}

std::string Reason(const frameindex::LoadFailure& failure) {
  using frameindex::LoadStep;
  std::string why;
  switch (failure.step) {
    case LoadStep::Empty:
      return "the document is empty";
    case LoadStep::NoFrames:
      return "the document holds no FRAME tag";
    case LoadStep::TooLarge:
      return "the document is too large";
    default:
      break;
  }
  if (failure.error != 0) why = std::strerror(failure.error);
  return why.empty() ? std::string("the document could not be loaded")
                     : "the document could not be loaded: " + why;
}

// Every hook the check needs, put back (and the state of the subsystems
// made whole) however the check ends.
class Hooks {
 public:
  Hooks(CheckContext* own, std::vector<std::string>* logs, const OverlayFunction& overlay)
      : frontEnd_(logs) {
    context = own;
    previousFrontEnd_ = win::SetFrontEnd(&frontEnd_);
    previousExit_ = win::SetExitHook(win::ThrowingExitHook);
    checks::SetVerdictSink(NoteVerdict);
    scanner::SetWarningSink(NoteWarning);
    checks::referenceHooks.LoadIdeFile = LoadNoting;
    frameindex::documentSource.overlay = overlay;
    frameindex::documentSource.indexInMemory = true;
    checks::report.ReportInMemory = &report_;
  }
  ~Hooks() {
    checks::report.ReportInMemory = nullptr;
    checks::referenceHooks.LoadIdeFile = nullptr;
    scanner::SetWarningSink(nullptr);
    checks::SetVerdictSink(nullptr);
    win::SetExitHook(previousExit_);
    win::SetFrontEnd(previousFrontEnd_);
    frameindex::documentSource = frameindex::DocumentSource{};
    context = nullptr;
  }
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;

 private:
  TextFrontEnd frontEnd_;
  win::FrontEnd* previousFrontEnd_ = nullptr;
  win::ExitHook previousExit_ = nullptr;
  std::string report_;
};

}  // namespace

CheckResult CheckDocument(const std::string& nativeName, const OverlayFunction& overlay) {
  CheckResult result;
  CheckContext own;
  own.document = nativeName;
  own.result = &result;
  bool ended = false;
  {
    Hooks hooks(&own, &result.logs, overlay);
    // The run takes the file system as it finds it, as a verification run does.
    win::names::RememberLookups remember;
    checks::report.ReportAllMessages = false;
    checks::report.FileErrorCount = 0;
    checks::report.FrameErrorCount = 0;
    checks::report.ReportFile = win::HFILE_ERROR;
    checks::ClearStopRequest();
    try {
      std::vector<char> name(nativeName.begin(), nativeName.end());
      name.push_back('\0');
      own.loading = nativeName;
      const int loaded = frameindex::LoadIdeFile(name.data());
      checks::report.CurrentIdeFile = name.data();
      if (!loaded) {
        result.failure = Reason(frameindex::lastLoadFailure);
        return result;
      }
      result.loaded = true;
      checks::ClearCheckedPictureLinks();
      checks::ClearHotspotTextStart();
      checks::ClearReloadFailed();
      checks::FrameStepWatch watch;
      watch.documentHeader = [&own](bool inHeader) { own.inDocumentHeader = inHeader; };
      const int frames = std::max<int>(frameindex::frameIndex.FrameCount, 0);
      for (int n = 1; n <= frames; ++n) {
        checks::VerifyFrame(n, watch);
        if (checks::ReloadFailed()) {
          result.failure =
              "the document could not be loaded again after a lookup in another document";
          return result;
        }
      }
      result.completed = true;
    } catch (const win::ProgramExit&) {
      ended = true;
      result.ended = true;
      result.failure = "the run ended on an unrecoverable markup error";
    }
  }
  if (ended) {
    // The end left the subsystems where it found them, mid-walk: start
    // afresh, as a new program would.
    scanner::ResetState();
    checks::ResetState();
    frameindex::ResetState();
  }
  return result;
}

}  // namespace lsp
