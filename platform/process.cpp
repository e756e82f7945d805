// The end of a program, with a seam for tests.
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace win {
namespace {

struct ProcessState {
  ExitHook exitHook = nullptr;
};
ProcessState state;

}  // namespace

// Calls the hook when one is set; a hook that returns anyway falls through
// to the real exit so that the program still ends.
void ExitProgram(int status) {
  if (state.exitHook != nullptr) state.exitHook(status);
  std::fflush(nullptr);
  std::exit(status);
}

ExitHook SetExitHook(ExitHook hook) {
  ExitHook previous = state.exitHook;
  state.exitHook = hook;
  return previous;
}

void ThrowingExitHook(int status) { throw ProgramExit{status}; }

}  // namespace win
