// `pixforge` without a command: the conversion dialog on the terminal.
#pragma once

namespace pixforge {

// Runs the dialog program on the terminal front end; returns its exit status.
int RunInteractive(int argc, char** argv);

}  // namespace pixforge
