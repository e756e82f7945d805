#include "pixforge/interactive.h"

#include <cstdio>

namespace pixforge {

int RunInteractive(int /*argc*/, char** /*argv*/) {
  std::fputs("pixforge: no terminal front end in this build; use `pixforge convert ...`\n", stderr);
  return 1;
}

}  // namespace pixforge
