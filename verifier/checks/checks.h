// The link checks the verification run calls.
#pragma once

namespace checks {

// Walks the document header (FILE and BUTTON tags before the first frame)
// from scanner::scan.ScanPosition.
void CheckDocumentHeader();
// Walks one frame from scanner::scan.ScanPosition to its FRAME or FILE end tag.
void CheckFrameElements();

// Run-level state the verification run resets at every Start Verify.
void ClearCheckedPictureLinks();
void ClearHotspotTextStart();

// Set when a reload of the document being verified failed inside a check:
// the walk has no text to go on in and has stopped; the run must end.
bool ReloadFailed();
void ClearReloadFailed();

// A stop asked for from outside the run (a signal, a closed output): the
// walks end before their next markup item or attribute, so the entry being
// written is finished and no further reference is checked. RequestStop is
// safe in a signal handler; `reason` is non-zero (the signal's number) and
// the first one asked for is kept. StopReason is 0 while no stop is asked.
void RequestStop(int reason);
int StopReason();
inline bool StopRequested() { return StopReason() != 0; }
void ClearStopRequest();

}  // namespace checks
