// What the Open dialog lists and where it starts, read from an
// OPENFILENAME as the common dialog reads it, and the pattern that lists
// the same names on a file system that, unlike DOS, tells case apart.
#pragma once
#include <string>

#include "platform/dialog.h"

namespace win::tui {

struct FileQuery {
  std::string directory;  // as given (DOS or native); the caller resolves it
  std::string pattern;    // one pattern, "*" when nothing asks for less
};

// The pattern comes from lpstrFile when it holds one (a directory part in
// it becomes the directory), else from the filter list: the pair
// nFilterIndex names, the custom filter when the index is 0 and it holds a
// pattern, else the first pair. Of "a;b" patterns the first one counts;
// blanks around a pattern are dropped. The directory is lpstrInitialDir,
// else `currentDir`.
FileQuery OpenQuery(const OPENFILENAME& ofn, const std::string& currentDir);

// The native path of a name typed into the Open dialog's name field while
// it shows `directory` (a native path): "~" and "~/..." stand for `home`, a
// name starting with '/' is taken as it is, any other from `directory`;
// "." and ".." steps and doubled slashes are then resolved in the text
// (above '/' there is nothing: "/.." is "/"). A name ending in '/' keeps
// that slash. Empty for an empty name.
std::string TypedPath(const std::string& directory, const std::string& typed,
                      const std::string& home);

// What the name field holds, split where the Open dialog needs it: the
// folder part up to and including the last '/' (empty when there is none)
// and the rest, a name or a pattern.
struct TypedParts {
  std::string folder;
  std::string rest;
};
TypedParts SplitTyped(const std::string& typed);

// Whether a typed text is a pattern ('*' or '?' in its last component).
bool IsPattern(const std::string& typed);

// A shell pattern for the same names ignoring ASCII case: "*.IDE" becomes
// "*.[iI][dD][eE]"; "*.*" (every name, on DOS) becomes "*".
std::string CaseFoldedPattern(const std::string& pattern);

}  // namespace win::tui
