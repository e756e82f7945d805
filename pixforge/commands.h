// The command lines PIXFORGE gives the product's programs: the readers
// (picture to temp.bit), the writers (temp.bit to picture) and the viewer.
// Every command is built whole, however long its parts.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "pixforge/picture_types.h"

namespace pixforge {

// The format with every "%ls" replaced, in order, by the next text; a
// "%ls" without a text left is dropped.
std::string FormatCommand(std::string_view format, std::initializer_list<std::string_view> texts);

// "%ls\programs\peekr.exe %ls": the viewer on the output file.
std::string ViewerCommand(std::string_view productDir, std::string_view outputName);

// The reader for the input type: the PCX reader takes the input before
// the intermediate file, the MAC reader after it.
std::string ReaderCommand(InputType type, std::string_view productDir, std::string_view inputName);

// The writer that makes `output` from `input`'s intermediate file. A
// picture is never converted to its own type, so PCX to PCX has none.
struct Writer {
  OutputType type;
  const char* name;  // the program, also the text of the pause box
};
std::optional<Writer> FindWriter(InputType input, OutputType output);

// The writer command. `reductionArg` is empty for no reduction; otherwise
// (PCX output only) it is ReductionArg's text and follows "-r".
std::string WriterCommand(const Writer& writer, std::string_view productDir,
                          std::string_view outputName, std::string_view reductionArg);

}  // namespace pixforge
