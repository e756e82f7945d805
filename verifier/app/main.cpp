// xrefscan: the verify dialog on the terminal, or `xrefscan verify` for
// documents from the command line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

int main(int argc, char** argv) { return Run(argc, argv); }
