// Markup warnings looked up by code in the product's messages.err, and the
// one way the scanner ends the program.
#pragma once

namespace scanner {

constexpr int MessageBufferSize = 256;

// The message a box shows; composed anew for every warning.
struct WarningState {
  char MessageBuffer[MessageBufferSize];
};
extern WarningState warnings;

// Shows the message-file line that begins with code, with argument in
// place of its %ls, in a "Processing Error" box (OK and Cancel).
void ShowWarning(const char* code, const char* argument);

// "Unrecoverable Error!", then the end of the program with status 1
// (through win::ExitProgram, so tests can intercept it).
[[noreturn]] void UnrecoverableError();

}  // namespace scanner
