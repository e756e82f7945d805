// The batch command: one conversion from the command line, through the
// same reader and writer commands as the dialog, waiting for each.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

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

}  // namespace pixforge
