// The batch command: one conversion from the command line, through the
// same reader and writer commands as the dialog, waiting for each.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pixforge/picture_types.h"

namespace pixforge {

// pixforge convert --from mac|pcx --to bmp|g4|img|pcx [--reduce N] INPUT [-o OUTPUT]
//
// `args` are the words after "convert". Runs the reader, then the writer,
// each to its end; writes the output's name to `out` when the output was
// made. --help and --version print on `out` and return 0. Returns 0 on
// success and 1, after saying why on `err`, for a usage
// error, a refused reduction, a missing product directory or input, a
// converter that failed or could not start, or a writer that made no
// output.
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What the command line asks for, before any of it is checked against the
// disk or the product directory.
struct ConvertOptions {
  std::optional<InputType> from;
  std::optional<OutputType> to;
  std::optional<std::string> reduce;  // as given
  std::optional<std::string> input;   // as given
  std::optional<std::string> output;  // as given
};

enum class ConvertParse { Run, Help, Version, Error };

// Parses the words after "convert" with the batch commands' one reading
// (win::ReadCommandLine), as `xrefscan verify` parses its own: options may
// stand anywhere, "--from=pcx" is "--from pcx", "-oOUT" is "-o OUT", "--"
// ends them, a repeated option takes its last value, and --help or
// --version anywhere answers first. Run: *options has from, to and input
// set, and a reduction only when it is one the PCX writer takes. Error:
// *error holds a one-line message that says what was expected; *options
// is then partly set.
ConvertParse ParseConvertArguments(const std::vector<std::string>& args, ConvertOptions* options,
                                   std::string* error);

// The text of `pixforge convert --help`.
extern const char* const ConvertUsage;

}  // namespace pixforge
