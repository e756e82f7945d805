// pixforge: the conversion dialog on the terminal, or `pixforge convert`
// for one picture from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "pixforge/convert_command.h"
#include "pixforge/interactive.h"
#include "platform/process.h"

namespace {

constexpr const char* kUsage =
    "usage: pixforge                 the conversion dialog, on the terminal\n"
    "       pixforge convert --from mac|pcx --to bmp|g4|img|pcx [--reduce N] INPUT [-o OUTPUT]\n"
    "                                convert one picture from the command line\n"
    "                                (pixforge convert --help tells more)\n"
    "       pixforge --version       show the version\n";

// Chooses the front end from the first word and returns the exit status. The count is tested
// before argv[1] is read. Help and version are taken only when they stand alone; anything else
// ends as an unknown command, on standard error with status 1.
int Run(int argc, char** argv) {
  if (argc < 2) return pixforge::RunInteractive(argc, argv);
  const std::string command = argv[1];
  if (command == "convert") {
    // The command word itself is left out: `pixforge convert --from mac` passes on "--from" and
    // "mac".
    const std::vector<std::string> args(argv + 2, argv + argc);
    return pixforge::ConvertCommand(args, std::cout, std::cerr);
  }
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::cout << "pixforge " ZUVA_VERSION "\n";
    return 0;
  }
  std::cerr << "pixforge: unknown command '" << command << "'\nTry 'pixforge --help'.\n";
  return 1;
}

}  // namespace

// There is no return statement here, so Run's status reaches the system through ExitProgram.
int main(int argc, char** argv) { win::ExitProgram(Run(argc, argv)); }
