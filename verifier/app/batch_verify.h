// `xrefscan verify`: the verify dialog worked from the command line, on the
// same dialog procedure and run, with the batch front end.
#pragma once
#include <string>
#include <vector>

#include "verifier/app/batch_options.h"
#include "verifier/app/findings.h"
#include "verifier/app/set_graph.h"

namespace app {

// Runs the command on the arguments that follow "verify" and returns the
// exit status: 0 every run done and every reference found, 2 some
// reference not found, 1 bad arguments or a run (or a domain list) that
// could not be done. The end of the program through an unrecoverable
// markup error does not return here (status 1); standard output has been
// flushed by then.
int RunVerifyCommand(const std::vector<std::string>& args);

// The same on options already read. When graph is given, it receives the
// graph of the set the runs verified (the map command draws it); when
// results is given, what the runs found.
int RunVerify(const VerifyOptions& options, SetGraph* graph, Results* results = nullptr);

// Forgets the last command's options, line table and outcome
// (app::ResetState; the command starts from them afresh anyway).
void ResetBatchState();

}  // namespace app
