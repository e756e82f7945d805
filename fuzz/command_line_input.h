// What the command-line harnesses share: a fuzz input as command-line
// words, and the failure that shows them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// The input's NUL-separated words (none for an empty input). false when
// there would be more than maxWords.
inline bool WordsOf(const std::uint8_t* data, std::size_t size, std::size_t maxWords,
                    std::vector<std::string>* words) {
  words->clear();
  if (size == 0) return true;
  std::string word;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      if (words->size() == maxWords) return false;
      words->push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  return true;
}

// Says what broke and on which words, then ends the run for libFuzzer.
[[noreturn]] inline void FailOn(const char* harness, const char* what,
                                const std::vector<std::string>& args) {
  std::fprintf(stderr, "%s: %s; the arguments were:\n", harness, what);
  for (const std::string& a : args) std::fprintf(stderr, "  [%s]\n", a.c_str());
  std::abort();
}

}  // namespace fuzz
