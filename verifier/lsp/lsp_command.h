// `xrefscan lsp`: the language server on standard input and output.
#pragma once
#include <string>
#include <vector>

namespace lsp {

// Serves one client until it sends exit or closes its end. Returns 0 after
// shutdown and exit, 1 after an exit without shutdown or an input that
// ended first (as the protocol says), 2 for bad arguments.
int RunLspCommand(const std::vector<std::string>& args);

}  // namespace lsp
