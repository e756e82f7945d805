// The command line of `xrefscan verify`.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

// What standard output carries.
enum class OutputFormat { Text, Json, Sarif, Junit, Github, Html };

struct VerifyOptions {
  bool allMessages = false;
  bool append = false;
  bool oneFrame = false;
  bool yes = false;
  std::optional<std::string> start;   // digits only
  std::optional<std::string> output;  // as given
  std::vector<std::string> files;     // in order, repeats kept
  OutputFormat format = OutputFormat::Text;
  std::vector<std::string> excludes;  // --exclude PATTERN, in order
  std::optional<std::string> baseline;       // --baseline FILE
  std::optional<std::string> writeBaseline;  // --write-baseline FILE
  std::optional<std::string> indexDir;       // --index-dir DIR, as given
  std::optional<std::string> reportDir;      // --report-dir DIR, as given
  bool quiet = false;                        // --quiet
  bool noProgress = false;                   // --no-progress
  bool lineBuffered = false;                 // --line-buffered
  // --jobs N: runs side by side in at most N processes (default: one a core, at most 16).
  std::optional<int> jobs;
  bool unreachable = false;                  // --unreachable
  bool watch = false;                        // --watch
  // Nothing on standard output (the map command draws what the runs found).
  bool silent = false;

  bool operator==(const VerifyOptions&) const = default;
};

enum class ParseOutcome { Run, Help, Version, Error };

// The name of a format as the command line spells it, and back.
const char* OutputFormatName(OutputFormat format);
bool ParseOutputFormat(const std::string& name, OutputFormat* format);

// Parses the arguments that follow "verify" with the batch commands' one
// reading (win::ReadCommandLine): options may stand anywhere, a long
// option's value follows it or an '=', a short one's follows it or is
// joined to it, and "--" ends the options. --help or --version anywhere
// answers before any value is judged. On Error, *error holds a one-line
// message that says what was expected; *options is then partly set.
ParseOutcome ParseVerifyArguments(const std::vector<std::string>& args, VerifyOptions* options,
                                  std::string* error);

extern const char* const VerifyUsage;

// A FILE ending in .lst (any case) is a domain list.
bool IsDomainListName(const std::string& name);

}  // namespace app
