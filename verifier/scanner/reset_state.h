// The scanner's module state back to that of a program just started.
#pragma once

namespace scanner {

// Resets every module-level state struct of the scanner (the scan and the
// warnings). Every fixture and harness calls it; a new state struct of the
// scanner is reset here.
void ResetState();

}  // namespace scanner
