// `xrefscan verify`: the verify dialog worked from the command line, on the
// same dialog procedure and run, with the batch front end.
#pragma once
#include <string>
#include <vector>

namespace app {

// Runs the command on the arguments that follow "verify" and returns the
// exit status: 0 every run done and every reference found, 2 some
// reference not found, 1 bad arguments or a run (or a domain list) that
// could not be done. The end of the program through an unrecoverable
// markup error does not return here (status 1); standard output has been
// flushed by then.
int RunVerifyCommand(const std::vector<std::string>& args);

// Forgets the last command's options, line table and outcome
// (app::ResetState; the command starts from them afresh anyway).
void ResetBatchState();

}  // namespace app
