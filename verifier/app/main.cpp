// xrefscan: the verify dialog on the terminal, or `xrefscan verify` for
// documents from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "verifier/app/batch_verify.h"
#include "verifier/app/interactive.h"
#include "verifier/lsp/lsp_command.h"
#include "verifier/app/map_command.h"

namespace {

int Run(int argc, char** argv) {
  if (argc < 2) return app::RunInteractive(argc, argv);
  const std::string_view command = argv[1];
  if (command == "verify")
    return app::RunVerifyCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (command == "lsp") return lsp::RunLspCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (command == "map")
    return app::RunMapCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(
        "usage: xrefscan                 the verify dialog, on the terminal\n"
        "       xrefscan verify [OPTION]... FILE...\n"
        "                                verify documents from the command line\n"
        "                                (xrefscan verify --help tells more)\n"
        "       xrefscan lsp             the language server, on standard input and output\n"
        "       xrefscan map [OPTION]... FILE...\n"
        "                                draw the set's frames and references\n"
        "                                (xrefscan map --help tells more)\n"
        "       xrefscan --version       show the version\n",
        stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::fputs("xrefscan " ZUVA_VERSION "\n", stdout);
    return 0;
  }
  std::fprintf(stderr, "xrefscan: unknown command '%s'\nTry 'xrefscan --help'.\n", argv[1]);
  return 1;
}

}  // namespace

// A verify command ends with its documents, indexes and findings still in
// memory: freeing them piece by piece costs a large run more than the
// system takes to reclaim them at once. What a writer holds back for a file
// is written first; the run has flushed and checked its output already.
int main(int argc, char** argv) {
  const int status = Run(argc, argv);
  if (argc >= 2 && std::string_view(argv[1]) == "verify") {
    win::FlushHeldWrites();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
