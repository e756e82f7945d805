// Markup warnings looked up by code in the product's messages.err, and the
// one way the scanner ends the program.
#pragma once
#include <functional>
#include <string>

namespace scanner {

constexpr int MessageBufferSize = 256;

// The message a box shows; composed anew for every warning.
struct WarningState {
  char MessageBuffer[MessageBufferSize];
};
extern WarningState warnings;

// A warning as the batch command hears of it, besides its box. opener is
// the '<' of the start tag the scanner was reading when the warning lies
// inside that tag, otherwise nullptr (an end tag or an instruction: the
// listener looks back from position for the opener). position is
// ScanPosition when the warning was raised. fatal marks the end of the
// program, whose code is empty.
struct Warning {
  std::string code;
  std::string text;
  const char* opener = nullptr;
  const char* position = nullptr;
  bool fatal = false;
};
using WarningSink = std::function<void(const Warning&)>;

// The listener every warning and the unrecoverable end are passed to
// before their box; nullptr for none. Returns the previous one.
WarningSink SetWarningSink(WarningSink sink);

// The start of the markup a warning is about, looked for no further back
// than text: the warning's opener, or else the last '<' at or before its
// position. Returns position itself when there is none (or text when
// position is nullptr).
const char* WarningOpener(const Warning& warning, const char* text);

// Shows the message-file line that begins with code, with argument in
// place of its %ls, in a "Processing Error" box (OK and Cancel).
void ShowWarning(const char* code, const char* argument);

// The boxes the scanner has shown since the program started (warnings,
// SGML errors, the unrecoverable end). Reading markup is the same every
// time, so a pass over a text that showed none shows none when it reads
// any of that text again.
unsigned long MarkupBoxesShown();
// Counts one box; called where the scanner shows each.
void NoteMarkupBox();

// "Unrecoverable Error!", then the end of the program with status 1
// (through win::ExitProgram, so tests can intercept it).
[[noreturn]] void UnrecoverableError();

}  // namespace scanner
