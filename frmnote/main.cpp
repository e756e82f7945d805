// frmnote IDEFILE REPORTFILE
#include <cstdio>
#include <cstring>

#include "frmnote/frmnote.h"

namespace {

constexpr const char* kUsage =
    "usage: frmnote IDEFILE REPORTFILE\n"
    "\n"
    "Puts the label of the enclosing frame of IDEFILE, and the line the frame\n"
    "starts on, under every error message of the SGML parser's report\n"
    "REPORTFILE. The annotated report is written to t916437z.1&2 in the\n"
    "current directory first, then replaces REPORTFILE whole.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  // Alone, these are questions; beside a second name they would be an
  // IDE file of that name, as they always were.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("frmnote " ZUVA_VERSION "\n", stdout);
    return 0;
  }
  // A third name would be dropped unseen, so it is refused before anything
  // is touched.
  if (argc > 3) {
    std::fprintf(stderr,
                 "frmnote: takes IDEFILE and REPORTFILE, not %d arguments\n"
                 "Try 'frmnote --help'.\n",
                 argc - 1);
    return 1;
  }
  // The arguments are not counted below two: a missing one is an empty
  // name, which cannot be opened and says so.
  const char* ideName = argc > 1 ? argv[1] : "";
  const char* reportName = argc > 2 ? argv[2] : "";
  return frmnote::Run(ideName, reportName, frmnote::kTemporaryName, stderr);
}
