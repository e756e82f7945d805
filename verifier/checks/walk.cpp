// The walk state and the steps the two walks share.
#include "verifier/checks/walk.h"

#include <csignal>

#include "verifier/checks/checks.h"
#include "verifier/frameindex/frameindex.h"

namespace checks {

WalkState walk;

namespace {
// Apart from WalkState: a signal handler may write only this.
volatile std::sig_atomic_t stopReason = 0;
}  // namespace

void RequestStop(int reason) {
  if (stopReason == 0) stopReason = reason;
}
int StopReason() { return stopReason; }
void ClearStopRequest() { stopReason = 0; }

std::uint32_t TextOffset(const char* place) {
  const char* text = frameindex::document.DocumentText;
  if (text == nullptr || place == nullptr || place < text ||
      place > text + frameindex::document.DocumentLength)
    return 0;
  return static_cast<std::uint32_t>(place - text);
}

const char* NextMarkup() {
  if (walk.ReloadFailed || StopRequested() || scanner::scan.ScanPosition == nullptr)
    return nullptr;
  // A SET with an empty MARKUPST leaves NUL as the opener: the text ends
  // at the first NUL, so no further markup can be found.
  if (scanner::scan.MarkupStartChar == '\0') return nullptr;
  const char* at = scanner::FindMarkup(scanner::scan.ScanPosition);
  if (at != nullptr) walk.MarkupOffset = TextOffset(at);
  return at;
}

bool Advanced() {
  if (walk.ReloadFailed || scanner::scan.ScanPosition == nullptr) return false;
  return TextOffset(scanner::scan.ScanPosition) > walk.MarkupOffset;
}

bool ReloadFailed() { return walk.ReloadFailed; }
void ClearReloadFailed() { walk.ReloadFailed = false; }

}  // namespace checks
