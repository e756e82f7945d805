// Whether a file or a program that a document names exists. Names are
// taken as the document writes them, in any case and with either
// separator; a relative name resolves against the current directory,
// which follows the document loaded. Names of any length are handled
// whole.
#pragma once
#include <string>
#include <string_view>

namespace checks {

// The order in which a program name without an extension is completed.
inline constexpr const char* ProgramExtensions[] = {".COM", ".EXE", ".BAT", ".PIF"};

// True when win::OpenFile(OF_EXIST) finds the file. An empty name is no file.
bool FileExists(const char* name);
// A-Z lowered and '/' turned into '\'; every other byte kept.
std::string NormalizePath(std::string_view path);
// The characters before the first blank or tab (the whole text without one).
std::string ExtractProgramName(std::string_view command);
// Whether the name has an extension: going back from the last character,
// a '.' comes before any '\'. The first character is not looked at.
bool HasExtension(std::string_view normalizedName);
// The program as named (when it has an extension), or completed with
// each of ProgramExtensions in order.
bool FindProgram(std::string_view name);

}  // namespace checks
