// The dialog programs without a command: their dialogs on the terminal.
// This header stands apart from the toolkit's, so the programs that call
// it need not see them.
#pragma once
#include <functional>

namespace win::tui {

// Whether standard input and output are both terminals, which the
// terminal front end needs.
bool HaveTerminal();

// Runs `program` (a program's entry, WinMain or VerifierMain) with the
// terminal front end installed: its dialogs, message boxes and Open
// dialogs are shown on the terminal. The terminal is given back as it was
// when `program` returns, and also when it ends the process through
// win::ExitProgram. Returns what `program` returns.
int RunOnTerminal(const char* programName, const std::function<int()>& program);

}  // namespace win::tui
