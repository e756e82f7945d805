// `xrefscan` without a command: the verify dialog on the terminal.
#pragma once

namespace app {

// Runs the dialog program with the terminal front end and returns the exit
// status.
int RunInteractive(int argc, char** argv);

}  // namespace app
