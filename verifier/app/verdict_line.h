// The compiler-style lines of the batch command's text output, which stock
// problem matchers read (FILE:LINE:COLUMN: SEVERITY: MESSAGE):
//   FILE:LINE:COLUMN: error: NOT FOUND: KIND 'VALUE' (TAG ATTRIBUTE, frame 'LABEL')
//   FILE:LINE:COLUMN: warning: W0004 TEXT
#pragma once
#include <string>
#include <string_view>

#include "verifier/app/line_table.h"
#include "verifier/checks/report.h"

namespace app {

// What the line and the message of a NOT FOUND verdict name.
struct VerdictParts {
  checks::EntryKind kind;
  std::string_view value;
  std::string_view tag;
  std::string_view attribute;
  std::string_view frameLabel;
  bool inDocumentHeader;
};

// `file` is the name to print; `inDocumentHeader` puts "document header"
// where the frame would be. Control characters are written as escapes
// (\n, \t, \xNN), so every verdict stays one line; inside the quoted values
// a quote and a backslash are escaped too (\' and \\), so a value can never
// be read as two.
std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader);
std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const VerdictParts& verdict);

// What follows "SEVERITY: " in those lines, without the line end: the
// message the document formats carry; Append puts it at the end of out.
std::string FormatVerdictMessage(const checks::Verdict& verdict, bool inDocumentHeader);
std::string FormatVerdictMessage(const VerdictParts& verdict);
void AppendVerdictMessage(std::string& out, const VerdictParts& verdict);
std::string FormatWarningMessage(const std::string& code, const std::string& text);

// The line of a markup warning; text is the box's text, which begins with
// the code unless the message file lacked it (the code is then put first).
// severity is "warning", or "error" for the end of the program.
std::string FormatWarningLine(const std::string& file, LineColumn where, const std::string& code,
                              const std::string& text, const char* severity = "warning");

}  // namespace app
