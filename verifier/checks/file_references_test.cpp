// FileExists, NormalizePath, ExtractProgramName and FindProgram against
// files in a directory of the test's own.
#include "verifier/checks/file_references.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "verifier/checks/test_support.h"

namespace checks {
namespace {

using FileReferences = testing::CheckRun;

TEST_F(FileReferences, FileExistsInAnyCaseAndWithEitherSeparator) {
  Write("Pics/Logo.BMP", "x");
  Write("notes.txt", "");
  std::filesystem::create_directory(Path("folder"));
  struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"notes.txt", true},
      {"NOTES.TXT", true},
      {"pics/logo.bmp", true},
      {"PICS\\LOGO.bmp", true},
      {"pics\\missing.bmp", false},
      {"missing.txt", false},
      {"folder", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
  EXPECT_TRUE(FileExists(Path("notes.txt").c_str()));
}

TEST(NormalizePath, LowersLettersAndTurnsSlashesIntoBackslashes) {
  EXPECT_EQ(NormalizePath("C:/Docs/A.IDE"), "c:\\docs\\a.ide");
  EXPECT_EQ(NormalizePath("plain\\name-1.x"), "plain\\name-1.x");
  EXPECT_EQ(NormalizePath("\xC9T\xE9/Z"), "\xC9t\xE9\\z");
}

TEST(ExtractProgramName, EndsAtTheFirstBlankOrTab) {
  EXPECT_EQ(ExtractProgramName("edit.exe readme.txt"), "edit.exe");
  EXPECT_EQ(ExtractProgramName("calc\t-x y"), "calc");
  EXPECT_EQ(ExtractProgramName("whole"), "whole");
  EXPECT_EQ(ExtractProgramName(" leading"), "");
}

TEST(HasExtension, LooksBackToTheLastSeparatorButNotAtTheFirstCharacter) {
  EXPECT_TRUE(HasExtension("prog.exe"));
  EXPECT_TRUE(HasExtension("dir\\prog.x"));
  EXPECT_FALSE(HasExtension("dir.d\\prog"));
  EXPECT_FALSE(HasExtension(".profile"));
  EXPECT_TRUE(HasExtension(".a.b"));
  EXPECT_FALSE(HasExtension(""));
}

TEST_F(FileReferences, FindProgramCompletesOnlyNamesWithoutExtension) {
  Write("tools.d/Runner.PIF", "");
  Write("Calc.Exe", "");
  Write("viewer.exe.COM", "");
  Write(".bat", "");
  Write("other/runner.com", "");
  struct {
    const char* name;
    bool found;
  } cases[] = {
      {"tools.d/runner", true},  // a dot in a directory is no extension
      {"TOOLS.D\\RUNNER", true},
      {"runner", false},      // only in the directory named
      {"calc", true},         // completed with .EXE
      {"CALC.EXE", true},     // tested once, as named
      {"viewer.exe", false},  // has an extension: not completed
      {"calc.bat", false},
      {"", true},  // the extensions alone: ".BAT"
      {"tools.d/runner.pif", true},
  };
  for (const auto& c : cases) EXPECT_EQ(FindProgram(c.name), c.found) << c.name;
}

}  // namespace
}  // namespace checks
