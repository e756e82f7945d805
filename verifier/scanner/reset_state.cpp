#include "verifier/scanner/reset_state.h"

#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace scanner {

void ResetState() {
  scan = ScannerState{};
  warnings = WarningState{};
}

}  // namespace scanner
