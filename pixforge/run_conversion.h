// Start Conversion: the reader, then the writer, each started and left to
// run on its own.
#pragma once
#include <optional>

#include "pixforge/program_args.h"

#include "platform/types.h"

namespace pixforge {

// The whole of Start Conversion on the conversion dialog. Returns FALSE
// when the reduction percentage is refused (after its message, with the
// focus back in the percentage edit and nothing started), TRUE otherwise.
win::BOOL RunConversion(win::HWND dialog);

// Starts one converter hidden, under the wait cursor, without waiting for
// it; the cursor it replaced is put back. Without a vector (a name that has
// no native path) nothing starts, as when a converter cannot be started.
void RunConverter(const std::optional<ProgramArgs>& args);

}  // namespace pixforge
