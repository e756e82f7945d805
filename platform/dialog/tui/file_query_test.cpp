#include "platform/dialog/tui/file_query.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstring>

namespace win::tui {
namespace {

OPENFILENAME Query(char* file, DWORD size, const char* filter = nullptr, DWORD index = 0) {
  OPENFILENAME ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = size;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = index;
  return ofn;
}

TEST(FileQueryTest, PatternComesFromTheFileFieldOrTheFilterList) {
  // The conversion dialog's list: patterns with trailing blanks.
  static const char kFilter[] =
      "BMP Files(*.BMP)\0*.bmp\0PCX Files(*.PCX)\0*.pcx\0G4 Files(*.G4)\0*.g4  \0"
      "All Files(*.*)\0*.*    \0";
  char pattern[256] = "*.IDE";
  char empty[256] = "";
  char name[256] = "report.lnk";
  char nested[256] = "sub\\*.LST";
  char custom[64] = "Mine\0*.mac\0";

  struct Case {
    OPENFILENAME ofn;
    const char* directory;
    const char* pattern;
  };
  OPENFILENAME withCustom = Query(empty, sizeof empty, kFilter, 0);
  withCustom.lpstrCustomFilter = custom;
  withCustom.nMaxCustFilter = sizeof custom;
  OPENFILENAME withDir = Query(pattern, sizeof pattern);
  withDir.lpstrInitialDir = "/srv/docs";
  const Case cases[] = {
      {Query(pattern, sizeof pattern), "/cwd", "*.IDE"},
      {Query(empty, sizeof empty, kFilter, 0), "/cwd", "*.bmp"},
      {Query(empty, sizeof empty, kFilter, 3), "/cwd", "*.g4"},
      {Query(empty, sizeof empty, kFilter, 9), "/cwd", "*.bmp"},
      {Query(name, sizeof name, kFilter, 2), "/cwd", "*.pcx"},
      {Query(nested, sizeof nested), "/cwd/sub\\", "*.LST"},
      {Query(empty, sizeof empty), "/cwd", "*"},
      {withCustom, "/cwd", "*.mac"},
      {withDir, "/srv/docs", "*.IDE"},
  };
  for (const Case& c : cases) {
    const FileQuery q = OpenQuery(c.ofn, "/cwd");
    EXPECT_EQ(q.directory, c.directory);
    EXPECT_EQ(q.pattern, c.pattern);
  }
}

TEST(FileQueryTest, FoldedPatternsMatchNamesInAnyCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.IDE", "a.ide", true},      {"*.IDE", "B.Ide", true},      {"*.ide", "C.IDE", true},
      {"*.IDE", "a.ide.bak", false}, {"*.*", "README", true},       {"*.g4", "x.G4", true},
      {"a?c.lst", "AbC.LST", true},  {"[ab]*.pcx", "a1.PCX", true}, {"[!a]*", "b", true},
      {"[]x]y", "]y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    const std::string folded = CaseFoldedPattern(c.pattern);
    EXPECT_EQ(fnmatch(folded.c_str(), c.name, FNM_PERIOD) == 0, c.match) << folded;
  }
  EXPECT_EQ(CaseFoldedPattern("*.IDE"), "*.[iI][dD][eE]");
}

TEST(FileQueryTest, TypedNamesResolveFromTheShownFolder) {
  struct Case {
    const char* typed;
    const char* path;
  };
  const Case cases[] = {
      {"twelve.ide", "/w/pics/twelve.ide"},
      {"../big/twelve.ide", "/w/big/twelve.ide"},
      {"./sub//a.ide", "/w/pics/sub/a.ide"},
      {"~/docs/a.ide", "/home/u/docs/a.ide"},
      {"~", "/home/u/"},
      {"/etc/../srv/x.ide", "/srv/x.ide"},
      {"../../../../up.ide", "/up.ide"},
      {"sub/", "/w/pics/sub/"},
      {"..", "/w/"},
      {"~user/a.ide", "/w/pics/~user/a.ide"},  // only the user's own folder is "~"
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedPath("/w/pics/", c.typed, "/home/u"), c.path) << c.typed;

  EXPECT_EQ(SplitTyped("../big/*.IDE").folder, "../big/");
  EXPECT_EQ(SplitTyped("../big/*.IDE").rest, "*.IDE");
  EXPECT_EQ(SplitTyped("a.ide").folder, "");
  EXPECT_TRUE(IsPattern("~/docs/*.ide"));
  EXPECT_FALSE(IsPattern("we?rd/a.ide")) << "a wildcard in a folder name is part of the name";
}

}  // namespace
}  // namespace win::tui
