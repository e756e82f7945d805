// A program that works on the user's terminal, as far as the front end has
// one: the terminal front end hands it over, the others start it detached.
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/exec.h"

namespace win {
namespace {

// WinExec's values above 31 say the program started.
constexpr UINT kStarted = 32;

}  // namespace

int FrontEnd::RunInForeground(const std::vector<std::string>& argv) {
  return WinExecArgv(argv, SW_SHOWNORMAL) >= kStarted ? 0 : -1;
}

int RunInForeground(const std::vector<std::string>& argv) {
  FrontEnd* frontEnd = detail::dialogModule.frontEnd;
  if (frontEnd != nullptr) return frontEnd->RunInForeground(argv);
  return WinExecArgv(argv, SW_SHOWNORMAL) >= kStarted ? 0 : -1;
}

}  // namespace win
