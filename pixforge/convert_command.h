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
// made. Returns 0 on success and 1, after saying why on `err`, for a usage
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

// Parses the words after "convert". Options may stand anywhere; "--" ends
// them; a repeated option takes its last value. Returns the options, with
// from, to and input set, or nullopt after a message (and, for a usage
// error, the usage line) on `err`.
std::optional<ConvertOptions> ParseConvertArguments(const std::vector<std::string>& args,
                                                    std::ostream& err);

}  // namespace pixforge
