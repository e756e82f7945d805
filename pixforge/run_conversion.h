// Start Conversion: the reader, run to its end, then the writer, started
// and left to run on its own.
#pragma once
#include <optional>

#include "pixforge/program_args.h"
#include "pixforge/run_converter_to_end.h"

#include "platform/types.h"

namespace pixforge {

// The whole of Start Conversion on the conversion dialog. Returns FALSE
// when the reduction percentage is refused (after its message, with the
// focus back in the percentage edit and nothing started), TRUE otherwise.
win::BOOL RunConversion(win::HWND dialog);

// Runs the reader hidden, under the wait cursor, to its end, and returns
// how it ended; the cursor it replaced is put back. Without a vector (a
// name that has no native path) nothing starts and nothing is returned.
// A reader that failed stops the conversion before its writer, with its
// reason in a box.
std::optional<ConverterEnd> RunConverter(const std::optional<ProgramArgs>& args);

}  // namespace pixforge
