// The end of a program. Every deliberate exit of the dialog programs goes
// through ExitProgram so that tests and fuzz targets can intercept it: the
// hook is called instead of exit(), and must not return (it throws).
#pragma once

namespace win {

using ExitHook = void (*)(int status);

[[noreturn]] void ExitProgram(int status);

// Returns the previous hook; nullptr restores the real exit().
ExitHook SetExitHook(ExitHook hook);

// What a test hook throws, so callers can catch the end of the program.
struct ProgramExit {
  int status;
};

// A ready-made hook that throws ProgramExit.
[[noreturn]] void ThrowingExitHook(int status);

}  // namespace win
