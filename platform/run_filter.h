// A helper program run as a filter: it reads what we give it on standard
// input and what it writes on standard output comes back to us (Graphviz
// laying out a map). Started with an argument vector, found along PATH,
// never through a shell.
#pragma once
#include <string>
#include <vector>

namespace win {

struct FilterResult {
  bool started = false;  // false: the program could not be found or started
  int startError = 0;    // errno of the failed start
  int status = -1;       // its exit status, 128 + the signal that ended it
  std::string output;    // its standard output, whole
  std::string errors;    // its standard error, whole
};

// Runs argv (argv[0] a name found along PATH, or a path), feeding input to
// its standard input and collecting its standard output and error until it
// ends. Nothing is written to any file. The child gets default signal
// handling and no descriptor of ours beyond its three.
FilterResult RunFilter(const std::vector<std::string>& argv, const std::string& input);

}  // namespace win
