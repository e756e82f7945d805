#include "pixforge/interactive.h"

#include <cstdio>

#include "pixforge/main_window.h"
#include "platform/dialog/tui/run_on_terminal.h"
#include "platform/exec.h"

namespace pixforge {

// The conversion dialog needs a terminal on both standard input and
// output; anywhere else the batch command converts a picture.
int RunInteractive(int /*argc*/, char** argv) {
  if (!win::tui::HaveTerminal()) {
    std::fputs(
        "pixforge: the conversion dialog needs a terminal on standard input and output;\n"
        "use `pixforge convert --from TYPE --to TYPE INPUT` to convert without it\n",
        stderr);
    return 1;
  }
  static int instance;  // what the program's instance handle points at
  return win::tui::RunOnTerminal(argv != nullptr ? argv[0] : "pixforge", [] {
    return WinMain(&instance, nullptr, "", win::SW_SHOWNORMAL);
  });
}

}  // namespace pixforge
