#include "verifier/app/interactive.h"

#include <cstdio>

namespace app {

// This build has no terminal front end; the batch command does the work.
int RunInteractive(int /*argc*/, char** /*argv*/) {
  std::fputs("xrefscan: no terminal front end in this build; use `xrefscan verify FILE...`\n",
             stderr);
  return 1;
}

}  // namespace app
