// The command line of `xrefscan verify`.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

struct VerifyOptions {
  bool allMessages = false;
  bool append = false;
  bool oneFrame = false;
  bool yes = false;
  std::optional<std::string> start;   // digits only
  std::optional<std::string> output;  // as given
  std::vector<std::string> files;     // in order, repeats kept
};

enum class ParseOutcome { Run, Help, Error };

// Parses the arguments that follow "verify". Options may stand anywhere;
// "--" ends them. On Error, *error holds a one-line message.
ParseOutcome ParseVerifyArguments(const std::vector<std::string>& args, VerifyOptions* options,
                                  std::string* error);

extern const char* const VerifyUsage;

// A FILE ending in .lst (any case) is a domain list.
bool IsDomainListName(const std::string& name);

}  // namespace app
