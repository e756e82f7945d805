// The verifier application's module state back to that of a program just
// started.
#pragma once

namespace app {

// Resets every module-level state struct of the application and its
// support routines: the run, the verify dialog, the main window, the
// settings, the batch command, the launched editor's file and the
// support routines' buffers. The settings are then those of no WIN.INI:
// a test reads them again. Every fixture and harness calls it, beside the
// ResetState of each subsystem it uses; a new state struct of the
// application is reset here.
void ResetState();

}  // namespace app
