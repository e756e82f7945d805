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

}  // namespace checks
