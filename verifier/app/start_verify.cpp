#include "verifier/app/start_verify.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/names.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/resources.h"
#include "verifier/support/support.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/verify_frame.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/scanner/scanner.h"

namespace app {

RunState run;

namespace {

using checks::report;

void ShowBox(const std::string& text, const char* caption) {
  win::MessageBox(nullptr, text.c_str(), caption, win::MB_OK);
}

using checks::WriteReportLine;

// A report that cannot be closed may not hold what was written to it.
void CloseReport() {
  if (report.ReportFile != win::HFILE_ERROR && win::_lclose(report.ReportFile) != 0 &&
      report.ReportWriteError == 0)
    report.ReportWriteError = errno != 0 ? errno : EIO;
  report.ReportFile = win::HFILE_ERROR;
}

// A relative entry read from a domain list names a file from the list's
// directory: make that current before the load resolves it.
void EnterListDirectory(win::HWND dialog, int selected, const std::string& entry) {
  const std::string directory = EntryDirectory(dialog, selected, entry);
  if (!directory.empty()) win::ChangeDirectory(directory.c_str());
}

// Copies the selected entry into CurrentIdeFile and loads it; the load
// leaves the name normalised there. False when nothing is selected or the
// load failed.
bool LoadSelectedDocument(win::HWND dialog) {
  std::string entry;
  const int selected = SelectedEntry(dialog, IDC_FILELIST);
  if (selected < 0 || !ListEntryString(dialog, IDC_FILELIST, selected, &entry)) return false;
  EnterListDirectory(dialog, selected, entry);
  std::vector<char> name(entry.begin(), entry.end());
  name.push_back('\0');
  const int loaded = frameindex::LoadIdeFile(name.data());
  report.CurrentIdeFile = name.data();
  return loaded != 0;
}

// Opens the report for appending, or replaces it after asking. Returns the
// handle, with *opened the identity of the file it is open on and *kept
// the bytes of the earlier report it still holds (see
// checks::StartReportOver), or HFILE_ERROR with *refused telling whether
// the user said No (run.ReportOpenError tells why otherwise). Appends are
// atomic appends, so two runs on one report never write over each other's
// entries; the report is opened for writing only, so a FIFO without a
// reader is refused instead of filling up with no end.
win::HFILE OpenReport(bool append, bool* refused, win::FileIdentity* opened, long long* kept) {
  *refused = false;
  *kept = 0;
  run.ReportOpenError = 0;
  const char* name = run.OutputName.c_str();
  if (append) {
    win::HFILE file = win::OpenFile(name, win::OF_WRITE | win::OF_APPEND, opened);
    if (file == win::HFILE_ERROR) {
      // Whatever made the open fail, an existing report is never emptied.
      file = win::OpenFile(name, win::OF_CREATE | win::OF_WRITE | win::OF_APPEND, opened);
      if (file == win::HFILE_ERROR) run.ReportOpenError = errno;
      run.PreviousIdeFile.clear();
    }
    return file;
  }
  if (win::OpenFile(name, win::OF_EXIST) >= 0) {
    const std::string question = "File <" + run.OutputName + "> exists.\r\nOverwrite it?";
    if (win::MessageBox(nullptr, question.c_str(), "Warning", win::MB_YESNO) != win::IDYES) {
      *refused = true;
      return win::HFILE_ERROR;
    }
  }
  const win::HFILE file = win::OpenToRewrite(name, opened, kept);
  if (file == win::HFILE_ERROR) run.ReportOpenError = errno;
  run.PreviousIdeFile.clear();
  return file;
}

void ShowCounters(win::HWND dialog) {
  win::SetDlgItemInt(dialog, IDC_FRAMEERRORS, report.FrameErrorCount, win::FALSE);
  win::SetDlgItemInt(dialog, IDC_FILEERRORS, report.FileErrorCount, win::FALSE);
}

// The walk cannot go on when a check failed to bring the document back:
// there is no text of it left to read.
void StopAfterReloadFailure() {
  CloseReport();
  run.PreviousIdeFile = report.CurrentIdeFile;
  run.LastResult = RunResult::ReloadFailed;
  ShowBox("Could not load IDE file <" + report.CurrentIdeFile +
              "> again after a lookup in another file.\r\nThe verification has stopped.",
          "ERROR");
}

// A stop asked for from outside ends the run as a failed reload does, but
// silently: whoever asked knows why. The report keeps what was written, is
// closed and not deleted, and the next run on the document goes on in it.
void StopOnRequest() {
  CloseReport();
  run.PreviousIdeFile = report.CurrentIdeFile;
  run.LastResult = RunResult::Interrupted;
}

// Escape during a run asks whether to stop it; Yes stops it as the batch
// command's interrupt does (the entry being written is finished, the
// report closed, nothing deleted). It is looked for between two frames
// and whenever a reference loads another document, which may take long.
struct EscapeWatch {
  win::HWND dialog = nullptr;
  bool stopped = false;  // the user said Yes
};
EscapeWatch escapeWatch;

void AskToStopOnEscape() {
  if (escapeWatch.dialog == nullptr || checks::StopRequested() || !win::EscapePressed()) return;
  if (win::MessageBox(escapeWatch.dialog, "Stop the verification?", "ZUVA Link Verifier",
                      win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES) {
    escapeWatch.stopped = true;
    checks::RequestStop(SIGINT);
  }
}

int LoadWatchingEscape(char* name) {
  AskToStopOnEscape();
  return frameindex::LoadIdeFile(name);
}

// For the length of a run of the dialog; a caller that hooks the loads
// itself (the batch command, where nobody presses Escape) keeps its hook.
struct WatchEscape {
  explicit WatchEscape(win::HWND dialog) {
    if (checks::referenceHooks.LoadIdeFile != nullptr) return;
    hooked = true;
    escapeWatch.dialog = dialog;
    checks::referenceHooks.LoadIdeFile = LoadWatchingEscape;
    checks::referenceHooks.loadsMaySkipKnown = true;  // it loads as the plain load does
  }
  ~WatchEscape() {
    if (!hooked) return;
    // The next Start Verify runs again.
    if (escapeWatch.stopped) checks::ClearStopRequest();
    escapeWatch = EscapeWatch{};
    checks::referenceHooks.LoadIdeFile = nullptr;
    checks::referenceHooks.loadsMaySkipKnown = false;
  }
  bool hooked = false;
};

// Verifies frame n, showing the frame being verified and its counters:
// false when a check could not bring the document back.
bool VerifyFrame(win::HWND dialog, int n) {
  checks::FrameStepWatch watch;
  watch.documentHeader = [](bool inHeader) { run.InDocumentHeader = inHeader; };
  watch.frameFound = [dialog](const frameindex::FrameIndexRecord& record) {
    run.FrameNumber = record.number + 1;
    win::SetDlgItemInt(dialog, IDC_VERIFYING, static_cast<win::UINT>(record.number + 1),
                       win::FALSE);
  };
  if (checks::VerifyFrame(n, watch) == checks::FrameStep::Walked) ShowCounters(dialog);
  return !checks::ReloadFailed();
}

}  // namespace

void StartVerify(win::HWND dialog) {
  // The run takes the file system as it finds it: each name it meets
  // again is answered from its first look-up, unless the run changed
  // files itself or waited for the user meanwhile.
  win::names::RememberLookups remember;
  win::EnableDlgItem(dialog, IDC_VIEWOUTPUT, win::TRUE);
  report.ReportAllMessages = win::IsDlgButtonChecked(dialog, IDC_ALLMESSAGES) != 0;

  if (!LoadSelectedDocument(dialog)) {
    run.LastResult = RunResult::LoadFailed;
    ShowBox("Could not load IDE file. Make sure a file has been selected.", "ERROR");
    return;
  }
  if (run.AfterLoad) run.AfterLoad();

  run.VerifyAll = win::IsDlgButtonChecked(dialog, IDC_VERIFYALL) != 0;
  if (run.VerifyAll || !EqualIgnoringCase(report.CurrentIdeFile, run.PreviousIdeFile))
    report.FileErrorCount = 0;

  run.OutputName = DlgItemString(dialog, IDC_OUTPUTFILE);
  bool refused = false;
  win::FileIdentity opened;
  long long kept = 0;
  report.ReportFile =
      OpenReport(win::IsDlgButtonChecked(dialog, IDC_APPEND) != 0, &refused, &opened, &kept);
  if (refused) {
    run.LastResult = RunResult::OverwriteRefused;
    return;
  }
  if (report.ReportFile == win::HFILE_ERROR) {
    run.LastResult = RunResult::ReportNotOpened;
    ShowBox("Cannot open output file", "ERROR");
    return;
  }
  // What the report was when opened decides whether a report without
  // errors may be deleted at the end: earlier content is never thrown
  // away, and neither is a name that is no ordinary file (a device, a FIFO).
  const bool deletable = opened.regular && opened.size == kept;
  report.ReportWriteError = 0;
  checks::StartReportOver(report.ReportFile, kept);

  checks::ClearCheckedPictureLinks();
  checks::ClearHotspotTextStart();
  checks::ClearReloadFailed();

  if (report.CurrentIdeFile != run.PreviousIdeFile) run.FileHeaderWritten = false;
  if (!run.FileHeaderWritten) {
    WriteReportLine("\r\nFILE TO VERIFY:  '" + report.CurrentIdeFile + "'\r\n");
    run.FileHeaderWritten = true;
  }

  const int frameCount = std::max<int>(frameindex::frameIndex.FrameCount, 0);
  win::BOOL isNumber = win::FALSE;
  const win::UINT start = win::GetDlgItemInt(dialog, IDC_STARTFRAME, &isNumber, win::FALSE);
  if (!isNumber || start < 1 || start > static_cast<win::UINT>(frameCount)) {
    run.LastResult = RunResult::InvalidStart;
    ShowBox("Invalid starting frame number", "ERROR");
    CloseReport();
    return;
  }
  run.FrameNumber = 0;
  run.Start = static_cast<int>(start);
  run.End = run.VerifyAll ? frameCount : run.Start;
  // The field keeps the plain number, which Goto ZUVA Author reads.
  win::SetControlNote(dialog, IDC_VERIFYING, "of " + std::to_string(frameCount));

  const WatchEscape watch(dialog);
  int n = run.Start;
  for (; n <= run.End; ++n) {
    if (!VerifyFrame(dialog, n)) {
      StopAfterReloadFailure();
      return;
    }
    if (escapeWatch.dialog != nullptr) AskToStopOnEscape();
    if (checks::StopRequested()) {
      StopOnRequest();
      return;
    }
  }

  CloseReport();
  run.PreviousIdeFile = report.CurrentIdeFile;
  run.LastResult = RunResult::Completed;
  if (report.ReportWriteError != 0) {
    // Said once, and instead of the completion: the report is not whole.
    run.LastResult = RunResult::ReportWriteFailed;
    ShowBox("Could not write output file <" + run.OutputName + ">: " +
                std::strerror(report.ReportWriteError) + ".\r\nThe report is incomplete.",
            "ERROR");
  }
  if (n > frameCount) {
    if (run.LastResult == RunResult::Completed) ShowBox("Link Verification Complete", "Status");
    run.RunCompleted = true;
  }
  if (report.FileErrorCount == 0 && !report.ReportAllMessages && deletable &&
      win::DeleteFileIfSame(run.OutputName.c_str(), opened) != 0) {
    win::EnableDlgItem(dialog, IDC_VIEWOUTPUT, win::FALSE);
  }
  if (run.VerifyAll) return;
  if (run.RunCompleted) {
    win::SetDlgItemInt(dialog, IDC_STARTFRAME, static_cast<win::UINT>(run.Start), win::FALSE);
    run.RunCompleted = false;
  } else {
    win::SetDlgItemInt(dialog, IDC_STARTFRAME, static_cast<win::UINT>(run.Start + 1), win::FALSE);
  }
}

}  // namespace app
