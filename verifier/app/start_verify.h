// The verification run: what Start Verify does. It loads the selected IDE
// file, opens the report, visits the chosen frames with the link checks
// and shows the counts in the dialog.
#pragma once
#include <functional>
#include <string>

#include "platform/types.h"

namespace app {

// How the last run ended. Everything but Completed means the run could not
// be done (a box said why).
enum class RunResult {
  None,             // no run yet
  Completed,        // the chosen frames were verified
  LoadFailed,       // nothing selected, or the document did not load
  OverwriteRefused, // the report exists and the user said No
  ReportNotOpened,  // the report could not be opened or created
  InvalidStart,     // Start On Frame # out of range
  ReloadFailed,     // a check could not load the document again
  ReportWriteFailed,  // the frames were verified, but the report is not whole
  Interrupted,      // a stop was asked for (a signal): the report ends where it stopped
};

// Run state; several fields outlast a run (the dialog lives through many).
struct RunState {
  // CurrentIdeFile of the last run that got past its start-frame check;
  // emptied whenever a run creates a new report.
  std::string PreviousIdeFile;
  // The Output File field as last read (by a run or View Output File).
  std::string OutputName;
  bool VerifyAll = true;
  bool FileHeaderWritten = false;
  // A run went past the document's last frame and Start On Frame # has
  // not yet been set from it.
  bool RunCompleted = false;
  int Start = 0;
  int End = 0;
  // True while the document header (before the first frame) is checked.
  bool InDocumentHeader = false;
  // The frame being walked (from 1), 0 before the first.
  int FrameNumber = 0;
  RunResult LastResult = RunResult::None;
  // Why the report could not be opened (errno), when LastResult says so.
  int ReportOpenError = 0;
  // Called once the run has loaded its document, while its text is the
  // current one (the batch command builds its line table then); empty in
  // the dialog program.
  std::function<void()> AfterLoad;
};
extern RunState run;

// Start Verify (control 2036) of the verify dialog. Reads the dialog's
// controls and updates them; the report is open only while it runs.
void StartVerify(win::HWND dialog);

}  // namespace app
