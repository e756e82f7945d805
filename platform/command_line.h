// The one reading of a batch command's words, shared by every command that
// takes options, so that all of them accept the same spellings.
#pragma once
#include <string>
#include <vector>

namespace win {

// One option a command takes. `id` is what the caller switches on; a long
// name is written without its "--"; either name may be absent (nullptr, 0).
struct CommandOption {
  int id;
  const char* name;
  char letter;
  bool takesValue;
};

// An option as it was given: its id, its name as messages show it ("--start",
// "-o": the long name when it has one) and its value ("" when it takes none).
struct GivenOption {
  int id;
  std::string shown;
  std::string value;
};

struct CommandLine {
  std::vector<GivenOption> options;    // in the order given, repeats kept
  std::vector<std::string> operands;   // the words that are no option, in order
};

// Reads `args` (the words after the command's name) as getopt_long does:
// options may stand anywhere, a long option's value follows it or an '=',
// a short one's follows it or is joined to it, a long name may be cut to
// any prefix that is unique, and "--" ends the options. Returns true with
// *line filled. Returns false with a one-line *error ("unknown option
// '--x'", "option '--start' needs a value", "option '--yes' takes no
// value"); *line is then partly filled.
bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<CommandOption>& table,
                     CommandLine* line, std::string* error);

}  // namespace win
