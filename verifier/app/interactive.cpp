#include "verifier/app/interactive.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dialog/tui/run_on_terminal.h"
#include "platform/exec.h"
#include "platform/process.h"
#include "verifier/app/main_window.h"
#include "verifier/app/reason_lines.h"

namespace app {

namespace {

[[noreturn]] void SayStartupReasonAndExit(int status) {
  PrintStartupReason();
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace

// The verify dialog needs a terminal on both standard input and output;
// anywhere else the batch command does the same work.
int RunInteractive(int /*argc*/, char** argv) {
  if (!win::tui::HaveTerminal()) {
    std::fputs(
        "xrefscan: the verify dialog needs a terminal on standard input and output;\n"
        "use `xrefscan verify FILE...` to verify documents without it\n",
        stderr);
    return 1;
  }
  static int instance;  // what the program's instance handle points at
  // A start-up that failed ends the program from inside its box; the
  // reason is said once the terminal is given back, as the batch command
  // says it.
  win::SetExitHook(SayStartupReasonAndExit);
  const int status = win::tui::RunOnTerminal(argv != nullptr ? argv[0] : "xrefscan", [] {
    return VerifierMain(&instance, nullptr, "", win::SW_SHOWNORMAL);
  });
  win::SetExitHook(nullptr);
  PrintStartupReason();
  return status;
}

}  // namespace app
