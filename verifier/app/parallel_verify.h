// The runs of `xrefscan verify --jobs N` side by side. The subsystems keep
// their state in modules, so each chain of dependent runs is done by a
// process of its own, forked once start-up is over and before the first
// run: it starts from exactly the state the serial command has there and
// goes through the unchanged code. What a worker would have written, and
// what it found, comes back over a pipe; the parent puts it out in the
// order of the runs, as the serial command would have.
//
// The one thing a worker sees differently is the disk: an index file
// another worker built may already be there. The boxes shown while a
// document's index is built (duplicate labels, stamps, markup warnings)
// belong to the first run in list order that loads that document, so the
// parent places them there, whoever built the index, and nowhere else.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "verifier/app/findings.h"
#include "verifier/app/step_chains.h"

namespace app {

// How one step ended, as the command's outcome needs it.
struct StepResult {
  bool failed = false;  // the run could not be done
  int result = 0;       // RunResult
};

struct ParallelHooks {
  // In the parent, in the order of the steps: what the serial command
  // would have done at that point.
  std::function<void(const std::string& bytes)> out;  // to standard output
  std::function<void(const std::string& bytes)> err;  // to standard error
  std::function<void(Finding&& finding)> found;
  // NOT FOUND verdicts whose lines the worker printed itself: how many of
  // each standing, and the bytes for standard output.
  std::function<void(const Results::Printed& counts, std::string_view bytes)> verdicts;
  std::function<void(DocumentOutcome&& document)> document;
  std::function<void()> finish;  // the program ends inside this run
  std::function<void(const StepResult& result)> stepEnded;
  // A step whose worker died before it ended (or before it began): says so,
  // and counts as a run that could not be done.
  std::function<void(std::size_t step, const std::string& why)> stepLost;
  // The program's end with this status; does not return.
  std::function<void(int status)> exitProgram;
  // Steps put out so far, of all; called now and then while waiting.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

enum class ParallelOutcome {
  NotStarted,  // no worker could be started; nothing was done
  Done,        // the parent: every step was done by the workers and put out
  Worker,      // a worker: do the steps WorkerRunsStep admits, then WorkerDone
};

// Runs the chains (which cover every step, in order) in at most `jobs`
// worker processes at once and puts out what they did. Each worker comes
// back from here too, as a process of its own, to do its chain's steps
// with the caller's own code. A stop asked for (checks::RequestStop) is
// passed on to the workers; what is put out then ends where the serial
// command would have stopped.
ParallelOutcome RunChainsInParallel(const std::vector<StepChain>& chains, int jobs,
                                    const ParallelHooks& hooks);

// For the batch command's own code, in a worker. InWorker() is false in
// the parent and in a serial command, and the rest then do nothing.
bool InWorker();
// Whether this worker does the step (then it is begun), and its end: what
// the press of Start Verify came to, and how it ended.
bool WorkerRunsStep(std::size_t step);
void WorkerStepEnd(const StepResult& result, const DocumentOutcome& document);
// The worker's chain is done, or it stopped: it leaves the command.
[[noreturn]] void WorkerDone();
void WorkerSendFinding(const Finding& finding);
// What a worker prints between these two, a NOT FOUND verdict of that
// standing, goes to the parent as part of a Verdicts message.
void WorkerBeginVerdict();
void WorkerEndVerdict(Standing standing);
void WorkerSendDocument(const DocumentOutcome& document);
void WorkerSendFinish();
// Around each load of a document (the run's own load and every load for a
// reference), keyed by the document as it stands on disk: the first build
// of its index is then told before any other worker can load it.
void WorkerLoadBegin(const std::string& key);
void WorkerLoadEnd(bool built);

}  // namespace app
