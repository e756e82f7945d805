// The batch command's "why" lines: after each box that ends a run early,
// one line that names the document (or the file that failed) and gives the
// reason as the system gave it where the failure happened; after a start-up
// error, the WIN.INI that was read.
#pragma once
#include <string>

namespace app {

// Where the command stands: names are shown relative to startDirectory
// (full names elsewhere), the document as `document` (the entry as it
// resolves on disk), and `entry` is the list entry as the run read it.
struct ReasonContext {
  std::string startDirectory;
  std::string document;
  std::string entry;
};

// The line (without "xrefscan: " and the line end) for the last Start
// Verify, from run.LastResult and the records the load, the report's open
// and the domain-list expansion left. Empty when the run did not end early
// or there is nothing the box has not said.
std::string ReasonLine(const ReasonContext& context);

// The line for a start-up that ended in a "FATAL ERROR" box: which WIN.INI
// was read, or that none was found and where it was looked for.
std::string WinIniLine();

// The line after WinIniLine that points at the setup command: where no
// WIN.INI was found, that it writes one; where the one read has neither a
// ZUVA nor a KOLBRIN section, that it shows a starter section. Empty
// otherwise.
std::string SetupLine();

// Writes the reason line for the last Start Verify, if it has one, to
// standard error as "xrefscan: LINE", standard output flushed first.
void PrintReasonLine(const ReasonContext& context);

// Writes WinIniLine, and SetupLine when it has one, the same way when the
// start-up ended the program.
void PrintStartupReason();

// path with the home directory shown as "~".
std::string HomeAbbreviated(const std::string& path);

}  // namespace app
