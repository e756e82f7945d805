#include "verifier/app/interactive.h"

#include <cstdio>

#include "platform/dialog/tui/run_on_terminal.h"
#include "platform/exec.h"
#include "verifier/app/main_window.h"

namespace app {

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
  return win::tui::RunOnTerminal(argv != nullptr ? argv[0] : "xrefscan", [] {
    return VerifierMain(&instance, nullptr, "", win::SW_SHOWNORMAL);
  });
}

}  // namespace app
