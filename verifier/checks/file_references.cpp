// File existence and the program search.
#include "verifier/checks/file_references.h"

#include "platform/files.h"
#include "verifier/support/support.h"

namespace checks {

bool FileExists(const char* name) {
  // No search path is added: a name stands for a file in the directory it
  // names, or in the current directory.
  if (name == nullptr || *name == '\0') return false;
  return win::OpenFile(name, win::OF_EXIST) != win::HFILE_ERROR;
}

std::string NormalizePath(std::string_view path) {
  std::string result(path);
  for (char& c : result) c = c == '/' ? '\\' : app::LowerAscii(c);
  return result;
}

std::string ExtractProgramName(std::string_view command) {
  std::size_t end = command.find_first_of(" \t");
  return std::string(command.substr(0, end));
}

bool HasExtension(std::string_view name) {
  for (std::size_t i = name.size(); i > 1; --i) {
    char c = name[i - 1];
    if (c == '\\') return false;
    if (c == '.') return true;
  }
  return false;
}

bool FindProgram(std::string_view name) {
  std::string program = NormalizePath(name);
  if (HasExtension(program)) return FileExists(program.c_str());
  const std::size_t stem = program.size();
  for (const char* extension : ProgramExtensions) {
    program.resize(stem);
    program += extension;
    if (FileExists(program.c_str())) return true;
  }
  return false;
}

}  // namespace checks
