/*
 * Builds the argument lists for the viewer, the readers and the writers, with the program first
 * and its files after it. A reader and a writer meet in one intermediate file, so both take its
 * name from IntermediateFile. File names go through AddFile into native form, and a name that has
 * none makes the whole list nullopt.
 */
#include "pixforge/program_args.h"

#include "platform/exec.h"

namespace pixforge {
namespace {

// The product directory is used unchanged, a trailing backslash and all, as
// in the command lines: the programs live in its "programs" subdirectory.
std::string Program(std::string_view productDir, std::string_view name) {
  std::string program(productDir);
  program += "\\programs\\";
  program += name;
  return program;
}

// Appends `name` as its native path; false when it has none.
bool AddFile(ProgramArgs* args, std::string_view name) {
  // An empty name still takes up a place, so the arguments after it keep their positions.
  if (name.empty()) {
    args->emplace_back();
    return true;
  }
  // FileArgument wants a terminated string, which a string_view does not promise.
  const std::string text(name);
  std::string argument = win::FileArgument(text.c_str());
  if (argument.empty()) return false;
  args->push_back(std::move(argument));
  return true;
}

}  // namespace

std::string IntermediateFile(std::string_view productDir) {
  return std::string(productDir) + "\\temp.bit";
}

std::optional<ProgramArgs> ViewerArgs(std::string_view productDir, std::string_view outputName) {
  ProgramArgs args{Program(productDir, "peekr.exe")};
  if (!AddFile(&args, outputName)) return std::nullopt;
  return args;
}

std::optional<ProgramArgs> ReaderArgs(InputType type, std::string_view productDir,
                                      std::string_view inputName) {
  const std::string temp = IntermediateFile(productDir);
  ProgramArgs args{Program(productDir, type == InputType::Pcx ? "rdpcx" : "rdmac")};
  // && works from left to right, so the files are added in the order each reader expects and the
  // second is not tried after a failure.
  const bool named = type == InputType::Pcx
                         ? AddFile(&args, inputName) && AddFile(&args, temp)
                         : AddFile(&args, temp) && AddFile(&args, inputName);
  if (!named) return std::nullopt;
  return args;
}

std::optional<ProgramArgs> WriterArgs(const Writer& writer, std::string_view productDir,
                                      std::string_view outputName, std::string_view reductionArg) {
  ProgramArgs args{Program(productDir, writer.name)};
  if (!AddFile(&args, IntermediateFile(productDir)) || !AddFile(&args, outputName))
    return std::nullopt;
  // The switch and its value are two separate arguments; other writers ignore the reduction.
  if (writer.type == OutputType::Pcx && !reductionArg.empty()) {
    args.emplace_back("-r");
    args.emplace_back(reductionArg);
  }
  return args;
}

}  // namespace pixforge
