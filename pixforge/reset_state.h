// PIXFORGE's module state back to that of a program just started.
#pragma once

namespace pixforge {

// Resets every module-level state struct of PIXFORGE: the program, the
// conversion dialog's state and the cursor. Every fixture calls it; a new
// state struct of PIXFORGE is reset here.
void ResetState();

}  // namespace pixforge
