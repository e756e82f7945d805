#include "platform/dialog/tui/run_on_terminal.h"

#include <errno.h>
#include <final/final.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog/tui/terminal_front_end.h"
#include "platform/dialog/tui/terminal_handover.h"
#include "platform/process.h"
#include "platform/sys.h"

namespace win::tui {
namespace {

void InstallSignalHandlers();
void OnEndingSignal(int sig);

// The toolkit's application, which lets the front end look at the
// terminal on every turn of the toolkit's loop (a stop, a size the
// dialogs do not fit in).
class TerminalApplication final : public finalcut::FApplication {
 public:
  TerminalApplication(const int& argc, char* argv[]) : FApplication(argc, argv) {}
  TerminalFrontEnd* frontEnd = nullptr;

 protected:
  void processExternalUserEvent() override {
    // Should the toolkit set its handlers again when it first shows the
    // screen, ours replace them on the first turn after that.
    if (!signalsTaken_) {
      signalsTaken_ = true;
      struct sigaction now {};
      sigaction(SIGTERM, nullptr, &now);
      if (now.sa_handler != OnEndingSignal) InstallSignalHandlers();
    }
    if (frontEnd != nullptr) frontEnd->Tick();
  }

 private:
  bool signalsTaken_ = false;
};

// The signals that end the program, whose default action is kept but
// only after the terminal is given back.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The terminal session of the process: one at a time.
struct TerminalSession {
  std::string programName;
  char* argv[2] = {nullptr, nullptr};
  TerminalApplication* app = nullptr;
  TerminalFrontEnd* frontEnd = nullptr;
  FrontEnd* previousFrontEnd = nullptr;
  ExitHook previousExitHook = nullptr;

  // What the signal handlers use, made before any is installed: they may
  // only write bytes and set modes.
  termios original{};  // the modes the program found
  bool haveOriginal = false;
  termios toolkit{};   // the toolkit's modes, kept while the screen is left
  std::string leave;   // the bytes that leave the toolkit's screen
  std::string enter;   // the bytes that take it again
  volatile sig_atomic_t screenLeft = 0;
  volatile sig_atomic_t redrawRequested = 0;
  struct sigaction previousEnding[sizeof kEndingSignals / sizeof kEndingSignals[0]]{};
  struct sigaction previousStop{};
  bool handlersInstalled = false;
};
TerminalSession session;

// A terminal capability, empty where the terminal has none.
std::string Capability(finalcut::Termcap which) {
  const char* s = finalcut::FTermcap::strings[static_cast<std::size_t>(which)].string;
  return s != nullptr ? s : "";
}

// The toolkit's screen as it sets it up and takes it down: the alternate
// screen, the keypad's application mode, a hidden cursor, and the xterm
// mouse reports it asks for (modes a terminal without them ignores).
void MakeScreenBytes() {
  using finalcut::Termcap;
  const std::string mouseOn = "\x1b[?1001s\x1b[?1000;1002;1015;1006h";
  const std::string mouseOff = "\x1b[?1006;1015;1002;1000l\x1b[?1001r";
  session.leave = Capability(Termcap::t_exit_attribute_mode) + mouseOff +
                  Capability(Termcap::t_cursor_normal) + Capability(Termcap::t_keypad_local) +
                  Capability(Termcap::t_exit_ca_mode);
  session.enter = Capability(Termcap::t_enter_ca_mode) + Capability(Termcap::t_keypad_xmit) +
                  mouseOn + Capability(Termcap::t_cursor_invisible) +
                  Capability(Termcap::t_clear_screen);
}

void WriteBytes(const std::string& bytes) {
  if (!bytes.empty()) (void)sys::WriteFully(STDOUT_FILENO, bytes.data(), bytes.size());
}

// Both are safe in a signal handler: bytes written and modes set.
void LeaveScreenNow() {
  if (session.screenLeft != 0 || !session.haveOriginal) return;
  tcgetattr(STDIN_FILENO, &session.toolkit);
  WriteBytes(session.leave);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &session.original);
  session.screenLeft = 1;
}

void EnterScreenNow() {
  if (session.screenLeft == 0) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &session.toolkit);
  WriteBytes(session.enter);
  session.screenLeft = 0;
  session.redrawRequested = 1;
}

// Takes sig's default action at once, from inside its own handler (where
// it is blocked). Returns `only`, the set holding sig alone, for a caller
// that goes on after it (a stop).
sigset_t RaiseWithDefaultAction(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  return only;
}

// The signal's own action, now that the terminal is the user's again: the
// program ends with the status the signal gives (128 + its number).
void OnEndingSignal(int sig) {
  LeaveScreenNow();
  RaiseWithDefaultAction(sig);
  _exit(128 + sig);
}

void InstallStopHandler();
void RestoreSignalHandlers();

// Ctrl+Z or a stop from outside: the shell gets its terminal back while
// the program is stopped, and the dialog is drawn again when it goes on.
void OnStopSignal(int) {
  const int saved = errno;
  LeaveScreenNow();
  const sigset_t only = RaiseWithDefaultAction(SIGTSTP);  // stopped here until continued
  sigprocmask(SIG_BLOCK, &only, nullptr);
  InstallStopHandler();
  EnterScreenNow();
  errno = saved;
}

void InstallStopHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

// The toolkit ends the program on these signals itself, without giving
// the terminal back; ours replace its handlers. Ctrl+Z is let through as
// the terminal's suspend character, while Ctrl+C and Ctrl+Backslash stay keys.
void InstallSignalHandlers() {
  if (session.handlersInstalled) RestoreSignalHandlers();
  session.handlersInstalled = true;
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
  sigaddset(&sa.sa_mask, SIGTSTP);
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &sa, &session.previousEnding[i]);
  sigaction(SIGTSTP, nullptr, &session.previousStop);
  InstallStopHandler();

  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = 0x1a;  // Ctrl+Z
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

void RestoreSignalHandlers() {
  if (!session.handlersInstalled) return;
  session.handlersInstalled = false;
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &session.previousEnding[i], nullptr);
  sigaction(SIGTSTP, &session.previousStop, nullptr);
}

// Gives the terminal back: the toolkit's application, and with it every
// window still open, is deleted, which restores the terminal's modes and
// screen. Safe to call twice.
void EndSession() {
  if (session.app == nullptr) return;
  SetExitHook(session.previousExitHook);
  SetFrontEnd(session.previousFrontEnd);
  session.app->frontEnd = nullptr;
  delete session.frontEnd;
  session.frontEnd = nullptr;
  EnterScreenNow();  // the toolkit takes down the screen it set up
  RestoreSignalHandlers();
  TerminalApplication* app = session.app;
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

void LeaveScreen() {
  if (session.app == nullptr) return;
  session.app->flush();  // what the toolkit has drawn goes out before the screen is left
  LeaveScreenNow();
}

void EnterScreen() {
  if (session.app != nullptr) EnterScreenNow();
}

bool TakeRedrawRequest() {
  if (session.redrawRequested == 0) return false;
  session.redrawRequested = 0;
  return true;
}

bool HaveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

int RunOnTerminal(const char* programName, const std::function<int()>& program) {
  if (session.app != nullptr) return program();  // already on the terminal

  // The toolkit would take the program's own arguments as its options;
  // it gets the name alone. Its colour palette is left as the user has it.
  session.programName = programName != nullptr ? programName : "zuva";
  session.argv[0] = session.programName.data();
  finalcut::FStartOptions::getInstance().color_change = false;
  session.haveOriginal = tcgetattr(STDIN_FILENO, &session.original) == 0;
  session.screenLeft = 0;
  session.redrawRequested = 0;
  const int argc = 1;
  session.app = new TerminalApplication(argc, session.argv);
  // The toolkit would set up the terminal, and its own signal handlers,
  // only when it first shows something; a signal before that would leave
  // the terminal as the toolkit had made it.
  session.app->initTerminal();
  MakeScreenBytes();
  InstallSignalHandlers();
  session.frontEnd = new TerminalFrontEnd(*session.app);
  session.app->frontEnd = session.frontEnd;
  session.previousFrontEnd = SetFrontEnd(session.frontEnd);
  session.previousExitHook = SetExitHook(ExitThroughTerminal);

  const SessionGuard guard;
  return program();
}

}  // namespace win::tui
