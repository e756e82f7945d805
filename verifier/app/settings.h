// Start-up settings: ApplDir from WIN.INI (with the move of the older
// KOLBRIN section into ZUVA) and the $(NAME) expansion of domain-list lines.
#pragma once
#include <string>
#include <vector>

namespace app {

constexpr int ApplDirLimit = 19;  // characters
constexpr int DomainLineSize = 68;  // the domain-list line buffer, NUL included

// A domain-list line that ExpandDomainLine left as it was, and why.
struct ExpansionFailure {
  std::string line;   // the line as it was left
  std::string name;   // NAME of "$(NAME)"
  bool tooLong = false;  // NAME has a value, but value and rest do not fit
};

struct Settings {
  char ApplDir[ApplDirLimit + 1] = "C:/ZUVA";
  // LoadSettings ended the program: the WIN.INI read did not do.
  bool StartupFailed = false;
  // The lines left unexpanded, in the order met, for a caller that says
  // why a document of that name could not be had.
  std::vector<ExpansionFailure> ExpansionFailures;
};
extern Settings settings;

// 1 to go on, 0 to end the program (after a "FATAL ERROR" box).
int LoadSettings();

// Replaces "$(NAME)rest" by NAME's value from [ZUVA] and the rest, in the
// caller's buffer of DomainLineSize bytes. Returns the value's length, or
// 0 when the line was left as it was (noted in ExpansionFailures when it
// names a NAME).
int ExpandDomainLine(char* line);

}  // namespace app
