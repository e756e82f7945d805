// charmill: compiles charactr.lst into charactr.dat in the current directory.
#include <cstdio>
#include <cstring>

#include "charmill/charmill.h"

namespace {

constexpr const char* kUsage =
    "usage: charmill\n"
    "\n"
    "Compiles the character-entity list charactr.lst of the current directory\n"
    "into the table charactr.dat beside it. It takes no file names.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("charmill " ZUVA_VERSION "\n", stdout);
    return 0;
  }
  // The names are fixed: a name given would be dropped unseen while the
  // table in this directory is replaced, so anything given is refused first.
  if (argc > 1) {
    std::fprintf(stderr,
                 "charmill: takes no arguments, not '%s' (it always compiles %s into %s in "
                 "the current directory)\nTry 'charmill --help'.\n",
                 argv[1], charmill::kListName, charmill::kTableName);
    return 1;
  }
  return charmill::Run(charmill::kListName, charmill::kTableName, stderr);
}
