#include "verifier/app/exclude_patterns.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ExcludePatterns, GlobsMatchAcrossSeparatorsIgnoringCaseAndSlashes) {
  const struct {
    const char* pattern;
    const char* target;
    bool matches;
  } cases[] = {
      {"sounds/*", "sounds/bell.wav", true},
      {"sounds/*", "SOUNDS\\sub\\bell.wav", true},  // across separators, either one
      {"sounds\\*", "sounds/bell.wav", true},
      {"sounds/*", "other/sounds/bell.wav", false},  // anchored at the start
      {"*.wav", "c:\\media\\a.WAV", true},
      {"*.wav", "a.wave", false},
      {"!legacy.ide!*", "!LEGACY.IDE!intro", true},
      {"!legacy.ide!*", "!new.ide!intro", false},
      {"pic?.pcx", "pic1.pcx", true},
      {"pic?.pcx", "pic12.pcx", false},
      {"[ab]*.bmp", "B7.BMP", true},
      {"LOST", "lost", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesAnyPattern({c.pattern}, c.target), c.matches)
        << c.pattern << " ~ " << c.target;
  }
  EXPECT_FALSE(MatchesAnyPattern({}, "anything"));
  EXPECT_TRUE(MatchesAnyPattern({"*.bmp", "*.wav"}, "x.wav"));
}

}  // namespace
}  // namespace app
