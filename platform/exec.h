// WinExec: start a program detached, without a shell; and the same start
// for a program and its arguments given one by one.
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
//
// The words reach the program exactly as written: no shell is involved
// and no quoting is undone. A bare name (no drive, no separator) is looked
// for along PATH only, not in the current directory. A name without an
// extension that is not found is also tried as NAME.EXE. Standard error
// goes to /dev/null too when it is a terminal. The program runs in a
// session of its own and is nobody's child: nothing has to wait for it.
UINT WinExec(const char* commandLine, int show);

// The same start, waiting for the program to end. Returns its exit status
// (128 + the signal when a signal ended it), or -1 when it could not be
// found or started. Standard input is /dev/null; standard output and error
// stay those of the caller.
int RunAndWait(const char* commandLine);

// The same start as WinExec for an argument vector: argv[0] names the
// program and is found as WinExec finds it (drive map, case-insensitive
// names, PATH for a bare name, NAME.EXE); every other element reaches the
// program as one argument, exactly as given, blanks and all. Returns what
// WinExec returns: above 31 started, 2 not found (an empty vector
// included), 0 not started.
UINT WinExecArgv(const std::vector<std::string>& argv, int show);

// RunAndWait for an argument vector: the exit status, or -1 when the
// program could not be found or started.
int RunAndWaitArgv(const std::vector<std::string>& argv);

// RunAndWaitArgv for a program that works on the terminal open on
// `terminal` (an editor): all three standard streams stay the caller's, and
// the program runs in a process group of its own that has the terminal
// until it ends, when the caller's group gets it back. The caller leaves
// the terminal in a state the program can use. Returns the exit status
// (128 + the signal), or -1 when the program could not be found or started.
// The hooks see it as they see RunAndWaitArgv, with SW_SHOWNORMAL.
int RunAndWaitInForeground(const std::vector<std::string>& argv, int terminal);

// How a file name is given to a program as one argument: the native path
// the name resolves to on disk (drive map, each existing component spelled
// as it is on disk), made absolute from the current directory, so that it
// starts with '/' and no program can take it for an option or a command.
// Empty when the name is empty or names a drive that is not mapped: such a
// name has no native path to give.
std::string FileArgument(const char* name);

// The argument vector WinExec makes of a command line (program resolved;
// as written when it cannot be found).
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Tests record what would have been started: while a hook is set, WinExec
// and RunAndWait call it instead of starting anything and return what it
// returns. RunAndWait passes SW_HIDE as the show flag. nullptr restores
// the real start.
using ExecHook = std::function<int(const std::string& commandLine, int show)>;
void SetExecHook(ExecHook hook);

// The same for argument-vector starts: while set, WinExecArgv and
// RunAndWaitArgv call it with the vector as given (program unresolved).
// While only a command-line hook is set, they call that one with the
// elements joined by blanks, so a test that records command lines still
// starts nothing for real.
using ArgvExecHook = std::function<int(const std::vector<std::string>& argv, int show)>;
void SetArgvExecHook(ArgvExecHook hook);

// Called before a program is started for real (the terminal front end
// suspends its screen around RunAndWait, for instance).
void SetBeforeExecHook(std::function<void()> hook);

}  // namespace win
