// A converter run to its end, hidden: its output goes nowhere and what it
// says on its error stream is kept, so that a failure can be told to the
// user in a box rather than scrawled over the dialog.
#pragma once
#include <string>

#include "pixforge/program_args.h"

namespace pixforge {

struct ConverterEnd {
  int status;        // the exit status; -1 when it could not be started
  std::string said;  // the last line it wrote to its error stream, if any
};

// Runs `args` (win::RunAndWaitArgv) with standard output on /dev/null and
// standard error in a file of its own, and waits for it. The caller's
// standard streams are as they were when it returns. When the streams
// cannot be moved, the converter runs on the caller's.
ConverterEnd RunConverterToEnd(const ProgramArgs& args);

}  // namespace pixforge
