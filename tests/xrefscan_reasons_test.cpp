// Failures of `xrefscan verify` that say where and why: the line after each
// box that ends a run early, the WIN.INI named after a start-up error, and
// index files and reports kept out of the documents' directories.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "tests/xrefscan_fixture.h"

namespace {

using namespace e2e;

std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root, error))
    names.insert(fs::relative(entry.path(), root).generic_string());
  return names;
}

class XrefscanReasonsTest : public XrefscanFixture {};

TEST_F(XrefscanReasonsTest, ARunThatEndsEarlyIsFollowedByTheSystemsReason) {
  WriteFile(Path("docs/.keep"), "");
  Write("docs/empty.ide", "");
  ASSERT_EQ(mkdir(Path("docs/dir.ide").c_str(), 0777), 0);
  Write("docs/list.lst", "$(NOPE)/c.ide\n");
  Write("docs/rel.lst", "none.ide\n");  // found from the list's directory
  Frames("docs/taken.ide", {""});
  ASSERT_EQ(mkdir(Path("docs/taken.FRM").c_str(), 0777), 0);
  Frames("docs/ok.ide", {""});
  Write("afile", "");
  struct Case {
    std::vector<std::string> args;
    std::string box;
    std::string line;
  };
  const std::string load = "ERROR: Could not load IDE file.";
  const Case cases[] = {
      {{"docs/none.ide"}, load, "xrefscan: docs/none.ide: No such file or directory\n"},
      {{"nodir/none.ide"}, load, "xrefscan: nodir/none.ide: No such file or directory\n"},
      {{"docs/empty.ide"}, load, "xrefscan: docs/empty.ide: is empty\n"},
      {{"docs/dir.ide"}, load, "xrefscan: docs/dir.ide: is a directory\n"},
      {{"docs/rel.lst"}, load, "xrefscan: docs/none.ide: No such file or directory\n"},
      {{"docs/list.lst"}, load,
       "xrefscan: $(NOPE) is not defined in [ZUVA] of " + Path("win.ini") + "\n"},
      {{"docs/taken.ide"}, load,
       "xrefscan: cannot replace docs/taken.FRM: it is read-only or not an index file "
       "(--index-dir DIR and --report-dir DIR keep index files and reports elsewhere)\n"},
      {{"--index-dir", "afile", "docs/ok.ide"}, load,
       "xrefscan: cannot create directory afile: Not a directory\n"},
      {{"--report-dir", "afile", "docs/ok.ide"}, "ERROR: Cannot open output file",
       "xrefscan: cannot create afile" + Path("docs/ok.LNK") + ": Not a directory\n"},
      {{"--start", "7", "docs/ok.ide"}, "ERROR: Invalid starting frame number",
       "xrefscan: docs/ok.ide: the start frame must be a number from 1 to 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Result r = Verify(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t box = r.err.find(c.box);
    ASSERT_NE(box, std::string::npos) << r.err;
    // The line comes after the box it explains.
    EXPECT_NE(r.err.find(c.line, box), std::string::npos) << r.err;
  }
}

TEST_F(XrefscanReasonsTest, AStartUpErrorNamesTheWinIniThatWasRead) {
  struct Case {
    std::string ini;  // empty: no WIN.INI at all
    std::string box;
    std::string line;
  };
  const Case cases[] = {
      {"[Other]\nx=1\n", "ZUVA section in Win.INI does not exist!",
       "xrefscan: the WIN.INI read was " + Path("win.ini") + "\n" +
           "xrefscan: it has no [ZUVA] section: zuva-setup --print shows a starter one to add\n"},
      // A value of the user's own that is too long: a starter section would not mend it.
      {"[ZUVA]\nApplDir=Z:/a/name/of/twenty/or/more\n", "must be shorter than 20 characters",
       "xrefscan: the WIN.INI read was " + Path("win.ini") + "\nxrefscan: 0 documents verified"},
      {"", "ZUVA section in Win.INI does not exist!",
       "xrefscan: no WIN.INI was found; it was looked for at " + Path("win.ini") +
           " (named by WININI)\n" +
           "xrefscan: zuva-setup writes a starter WIN.INI there; see zuva-setup(1)\n"},
  };
  Frames("ok.ide", {""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    unlink(Path("win.ini").c_str());
    if (!c.ini.empty()) Write("win.ini", c.ini);
    const Result r = Verify({"ok.ide"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::size_t box = r.err.find(c.box);
    ASSERT_NE(box, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.line, box), std::string::npos) << r.err;
  }
}

// Every load keeps its index under --index-dir, the cross-document one
// included, and the proposed report goes under --report-dir: the
// documents' directory is left exactly as it was.
TEST_F(XrefscanReasonsTest, IndexAndReportDirectoriesLeaveTheDocumentsUntouched) {
  Frames("docs/Main.ide", {"NEXT=\"!other.ide!F1\"", "NEXT=\"!other.ide!NONE\""});
  Frames("docs/sub/Other.ide", {""});
  Write("docs/list.lst", "Main.ide\nsub/other.ide\n");
  // Main refers to other.ide beside it: make it one (the list names both).
  fs::copy_file(Path("docs/sub/Other.ide"), Path("docs/other.ide"));
  const std::set<std::string> before = Tree(Path("docs"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Result r = Verify({"--yes", "--index-dir", "idx", "--report-dir", "rep", "docs/list.lst"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Tree(Path("docs")), before);
    for (const char* index : {"docs/Main.FRM", "docs/other.FRM", "docs/sub/Other.FRM"})
      EXPECT_EQ(ReadFile(Path("idx") + Path(index)).substr(0, 4), "FRM3") << index;
    EXPECT_NE(ReadFile(Path("rep") + Path("docs/Main.LNK")).find("NONE"), std::string::npos);
  }
  // -o still names one report exactly.
  const Result r = Verify({"--yes", "--report-dir", "rep", "--index-dir", "idx", "-o", "one.lnk",
                           "docs/Main.ide"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(ReadFile(Path("one.lnk")).find("NONE"), std::string::npos);
  EXPECT_EQ(Tree(Path("docs")), before);
}

// Root writes into a read-only directory, so only another user sees it.
TEST_F(XrefscanReasonsTest, AReadOnlyDirectoryIsNamedAndTheOptionsGetAroundIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Frames("docs/a.ide", {"NEXT=\"LOST\""});
  ASSERT_EQ(chmod(Path("docs").c_str(), 0555), 0);
  const Result refused = Verify({"--yes", "docs/a.ide"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("xrefscan: cannot create docs/a.FRM: Permission denied (--index-dir "
                             "DIR and --report-dir DIR keep index files and reports elsewhere)\n"),
            std::string::npos)
      << refused.err;
  const Result done = Verify({"--yes", "--index-dir", "idx", "--report-dir", "rep", "docs/a.ide"});
  EXPECT_EQ(done.status, 2) << done.err;
  EXPECT_EQ(Tree(Path("docs")), std::set<std::string>{"a.ide"});
  chmod(Path("docs").c_str(), 0755);
}

}  // namespace
