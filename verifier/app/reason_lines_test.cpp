// The reason lines for the failures an end-to-end run cannot bring about
// (a read-only file system, a reload that fails) and for a domain line too
// long to expand.
#include "verifier/app/reason_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "verifier/app/reset_state.h"
#include "verifier/app/settings.h"
#include "verifier/app/start_verify.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/frameindex/reset_state.h"

namespace app {
namespace {

class ReasonLines : public ::testing::Test {
 protected:
  ReasonLines() { ResetAll(); }
  ~ReasonLines() override { ResetAll(); }
  static void ResetAll() {
    ResetState();
    frameindex::ResetState();
  }
  const ReasonContext context{"/work", "docs/c.ide", "docs/c.ide"};
};

const char* const Elsewhere =
    " (--index-dir DIR and --report-dir DIR keep index files and reports elsewhere)";

TEST_F(ReasonLines, WritesRefusedByTheFileSystemSuggestTheOptionsOthersDoNot) {
  using frameindex::LoadStep;
  struct Case {
    RunResult result;
    LoadStep step;
    std::string name;
    int error;
    std::string line;
  };
  const Case cases[] = {
      {RunResult::LoadFailed, LoadStep::CreateIndex, "/work/docs/c.FRM", EROFS,
       std::string("cannot create docs/c.FRM: Read-only file system") + Elsewhere},
      {RunResult::LoadFailed, LoadStep::CreateIndex, "/elsewhere/c.FRM", EACCES,
       std::string("cannot create /elsewhere/c.FRM: Permission denied") + Elsewhere},
      {RunResult::LoadFailed, LoadStep::CreateIndex, "/work/docs/c.FRM", ENOSPC,
       "cannot create docs/c.FRM: No space left on device"},
      {RunResult::ReloadFailed, LoadStep::Open, "/work/docs/c.ide", ENOENT,
       "loading again: docs/c.ide: No such file or directory"},
      {RunResult::ReloadFailed, LoadStep::None, "", 0, ""},
      {RunResult::Completed, LoadStep::Open, "/work/docs/c.ide", ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run.LastResult = c.result;
    frameindex::lastLoadFailure = {c.step, c.name, c.error};
    EXPECT_EQ(ReasonLine(context), c.line);
  }

  run.LastResult = RunResult::ReportNotOpened;
  run.OutputName = "/work/docs/c.LNK";
  for (const int error : {EROFS, EACCES, ENOENT}) {
    run.ReportOpenError = error;
    const std::string line = ReasonLine(context);
    EXPECT_EQ(line.rfind("cannot create docs/c.LNK: ", 0), 0u) << line;
    EXPECT_EQ(line.find("--report-dir") != std::string::npos, error != ENOENT) << line;
  }
}

TEST_F(ReasonLines, ADomainLineLeftUnexpandedIsExplainedInsteadOfTheMissingFile) {
  run.LastResult = RunResult::LoadFailed;
  frameindex::lastLoadFailure = {frameindex::LoadStep::EnterDirectory, "/l/$(long)/c.ide", ENOENT};
  settings.ExpansionFailures.push_back({"$(LONG)/c.ide", "LONG", true});
  const ReasonContext listed{"/work", "$(LONG)/c.ide", "$(LONG)/c.ide"};
  EXPECT_EQ(ReasonLine(listed),
            "$(LONG)/c.ide: the value of $(LONG) and the rest of the line are longer than 67 "
            "characters");
}

TEST_F(ReasonLines, TheHomeDirectoryIsShownAsATilde) {
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  setenv("HOME", "/home/u/", 1);
  EXPECT_EQ(HomeAbbreviated("/home/u/.config/zuva/win.ini"), "~/.config/zuva/win.ini");
  EXPECT_EQ(HomeAbbreviated("/home/user/win.ini"), "/home/user/win.ini");
  if (home != nullptr) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace app
