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

// A shell pattern for the same names ignoring ASCII case: "*.IDE" becomes
// "*.[iI][dD][eE]"; "*.*" (every name, on DOS) becomes "*".
std::string CaseFoldedPattern(const std::string& pattern);

}  // namespace win::tui
