// `xrefscan map`: the documents and domain lists named, verified as
// `xrefscan verify` verifies them, drawn as a map of frames and references.
#pragma once
#include <string>
#include <vector>

namespace app {

// Runs the command on the arguments that follow "map" and returns the exit
// status: 0 the map was written, 1 bad arguments, a set that could not be
// verified at all, or a map that could not be laid out or written.
int RunMapCommand(const std::vector<std::string>& args);

extern const char* const MapUsage;

}  // namespace app
