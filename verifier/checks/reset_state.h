// The link checks' module state back to that of a program just started.
#pragma once

namespace checks {

// Resets every module-level state struct of the checks: the report, the
// walk (its reload flag and verdict sink), the hotspot state, the picture
// links met and their hooks, and the reference hooks. Every fixture and
// harness calls it; a new state struct of the checks is reset here.
void ResetState();

}  // namespace checks
