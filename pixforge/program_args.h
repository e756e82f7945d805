// The argument vectors PIXFORGE starts the product's programs with: the
// readers, the writers and the viewer, word for word as their command lines
// (commands.h) read, except that each file name is one element however many
// blanks it holds, given as the native absolute path it stands for.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pixforge/commands.h"
#include "pixforge/picture_types.h"

namespace pixforge {

using ProgramArgs = std::vector<std::string>;

// Each returns the vector, or nullopt when a file name in it has no native
// path (it names a drive that is not mapped): then there is no file to give
// the program and nothing is to be started. An empty name stays an empty
// element, so the names after it keep their places.

// The viewer on the output file.
std::optional<ProgramArgs> ViewerArgs(std::string_view productDir, std::string_view outputName);

// The reader for the input type: the PCX reader takes the input before the
// intermediate file, the MAC reader after it.
std::optional<ProgramArgs> ReaderArgs(InputType type, std::string_view productDir,
                                      std::string_view inputName);

// The writer from the intermediate file to `outputName`; "-r" and
// `reductionArg` follow when `reductionArg` is not empty.
std::optional<ProgramArgs> WriterArgs(const Writer& writer, std::string_view productDir,
                                      std::string_view outputName, std::string_view reductionArg);

// The product's intermediate file, temp.bit in the product directory.
std::string IntermediateFile(std::string_view productDir);

}  // namespace pixforge
