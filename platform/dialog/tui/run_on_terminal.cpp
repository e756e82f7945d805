#include "platform/dialog/tui/run_on_terminal.h"

#include <final/final.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog/tui/terminal_front_end.h"
#include "platform/process.h"

namespace win::tui {
namespace {

// The terminal session of the process: one at a time.
struct TerminalSession {
  std::string programName;
  char* argv[2] = {nullptr, nullptr};
  finalcut::FApplication* app = nullptr;
  TerminalFrontEnd* frontEnd = nullptr;
  FrontEnd* previousFrontEnd = nullptr;
  ExitHook previousExitHook = nullptr;
};
TerminalSession session;

// Gives the terminal back: the toolkit's application, and with it every
// window still open, is deleted, which restores the terminal's modes and
// screen. Safe to call twice.
void EndSession() {
  if (session.app == nullptr) return;
  SetExitHook(session.previousExitHook);
  SetFrontEnd(session.previousFrontEnd);
  delete session.frontEnd;
  session.frontEnd = nullptr;
  finalcut::FApplication* app = session.app;
  session.app = nullptr;
  delete app;
}

// ExitProgram while the dialogs are on the screen (an unrecoverable error
// in the middle of a run): the loops on the stack are never returned to,
// so the terminal is given back here, before the process ends.
[[noreturn]] void ExitThroughTerminal(int status) {
  const ExitHook previous = session.previousExitHook;
  EndSession();
  if (previous != nullptr) previous(status);
  std::fflush(nullptr);
  std::exit(status);
}

struct SessionGuard {
  ~SessionGuard() { EndSession(); }
};

}  // namespace

bool HaveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

int RunOnTerminal(const char* programName, const std::function<int()>& program) {
  if (session.app != nullptr) return program();  // already on the terminal

  // The toolkit would take the program's own arguments as its options;
  // it gets the name alone. Its colour palette is left as the user has it.
  session.programName = programName != nullptr ? programName : "zuva";
  session.argv[0] = session.programName.data();
  finalcut::FStartOptions::getInstance().color_change = false;
  const int argc = 1;
  session.app = new finalcut::FApplication(argc, session.argv);
  session.frontEnd = new TerminalFrontEnd(*session.app);
  session.previousFrontEnd = SetFrontEnd(session.frontEnd);
  session.previousExitHook = SetExitHook(ExitThroughTerminal);

  const SessionGuard guard;
  return program();
}

}  // namespace win::tui
