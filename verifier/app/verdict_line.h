// The compiler-style line of a NOT FOUND verdict, as the batch command
// prints it on standard output:
//   FILE:LINE:COLUMN: NOT FOUND: KIND 'VALUE' (TAG ATTRIBUTE, frame 'LABEL')
#pragma once
#include <string>

#include "verifier/app/line_table.h"
#include "verifier/checks/report.h"

namespace app {

// `file` is the name to print; `inDocumentHeader` puts "document header"
// where the frame would be. Control characters in the texts are written as
// escapes (\n, \t, \xNN), so every verdict stays one line.
std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader);

}  // namespace app
