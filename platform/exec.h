// WinExec: start a program detached, without a shell.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "types.h"

namespace win {

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINNOACTIVE = 7 };

// Splits the command line at blanks, finds the program (drive map,
// case-insensitive names, then PATH for a bare name) and starts it with
// standard input and output on /dev/null; does not wait. Returns a value
// above 31 on success, 2 when the program was not found, 0 when it could
// not be started.
UINT WinExec(const char* commandLine, int show);

// The same start, waiting for the program to end. Returns its exit status,
// or -1 when it could not be found or started. Standard output and error
// stay those of the caller.
int RunAndWait(const char* commandLine);

// The argument vector WinExec makes of a command line (program resolved).
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Tests record what would have been started: while a hook is set, WinExec
// and RunAndWait call it instead of starting anything and return what it
// returns. nullptr restores the real start.
using ExecHook = std::function<int(const std::string& commandLine, int show)>;
void SetExecHook(ExecHook hook);

// Called before a program is started for real (the terminal front end
// suspends its screen around RunAndWait, for instance).
void SetBeforeExecHook(std::function<void()> hook);

}  // namespace win
