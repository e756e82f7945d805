#include "verifier/checks/verify_frame.h"

#include "verifier/checks/checks.h"
#include "verifier/checks/report.h"
#include "verifier/scanner/scanner.h"
#include "verifier/support/support.h"

namespace checks {

FrameStep VerifyFrame(int n, const FrameStepWatch& watch) {
  if (n == 1) {
    if (watch.documentHeader) watch.documentHeader(true);
    CheckDocumentHeader();
    if (watch.documentHeader) watch.documentHeader(false);
    if (ReloadFailed()) return FrameStep::Skipped;
  }
  const frameindex::FrameIndexRecord* record = frameindex::GetFrameRecord(
      frameindex::frameIndex.FrameIndex, frameindex::frameIndex.FrameCount, n);
  // A record pointing outside the text (a damaged index file) has no
  // frame to walk, like a missing one.
  if (record == nullptr || record->offset < 0 ||
      static_cast<win::DWORD>(record->offset) > frameindex::document.DocumentLength)
    return FrameStep::Skipped;

  // An index file's label need not end inside its field; the copy always does.
  app::CopyChars(report.CurrentFrameLabel, record->label, sizeof record->label);
  report.CurrentFrameLabel[sizeof report.CurrentFrameLabel - 1] = '\0';
  scanner::scan.ScanPosition = frameindex::document.DocumentText + record->offset;
  if (watch.frameFound) watch.frameFound(*record);

  report.FrameHeaderWritten = false;
  if (report.ReportAllMessages) WriteFrameHeader();
  report.FrameErrorCount = 0;
  CheckFrameElements();
  // A SET in this frame changes the opener for the rest of it only.
  scanner::scan.MarkupStartChar = '<';
  return FrameStep::Walked;
}

}  // namespace checks
