// The names module's rules that need no file system.
#include "platform/names.h"

#include <string_view>

#include <gtest/gtest.h>

namespace win::names {
namespace {

using namespace std::string_view_literals;

// Anchored: a separator or a drive letter and a colon first. Anything else
// before a colon ("1:x", a Latin-1 letter) is no drive on this platform:
// Resolve reads such a name from the current directory, so a directory may
// and must be put in front of it.
TEST(IsAnchored, ASeparatorOrADriveLetterFirst) {
  struct Case {
    std::string_view name;
    bool anchored;
  };
  const Case cases[] = {
      {"", false},
      {"/docs/a.ide", true},
      {"\\docs\\a.ide", true},
      {"/", true},
      {"C:", true},
      {"c:a.ide", true},
      {"Z:\\x", true},
      {"a:/", true},
      {"a.ide", false},
      {"sub/a.ide", false},
      {"./a.ide", false},
      {"../a.ide", false},
      {"1:x", false},
      {":x", false},
      {"::", false},
      {"\xE9:x", false},
      {"CC:x", false},
      {"@:x", false},
      {"[:x", false},
      {" C:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAnchored(c.name), c.anchored) << '"' << c.name << '"';
  // A name is looked at as the bytes given, up to its length.
  EXPECT_FALSE(IsAnchored("C"sv));
  EXPECT_FALSE(IsAnchored(std::string_view("C:", 1)));
}

}  // namespace
}  // namespace win::names
