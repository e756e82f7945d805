// Start-up settings: ApplDir from WIN.INI (with the move of the older
// KOLBRIN section into ZUVA) and the $(NAME) expansion of domain-list lines.
#pragma once

namespace app {

constexpr int ApplDirLimit = 19;  // characters
constexpr int DomainLineSize = 68;  // the domain-list line buffer, NUL included

struct Settings {
  char ApplDir[ApplDirLimit + 1] = "C:/ZUVA";
};
extern Settings settings;

// 1 to go on, 0 to end the program (after a "FATAL ERROR" box).
int LoadSettings();

// Replaces "$(NAME)rest" by NAME's value from [ZUVA] and the rest, in the
// caller's buffer of DomainLineSize bytes. Returns the value's length, or
// 0 when the line was left as it was.
int ExpandDomainLine(char* line);

}  // namespace app
