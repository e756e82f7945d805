// Every program answers --help and --version on standard output with
// status 0 and touches nothing; a word it does not take is refused with
// status 1, a pointer to --help, and nothing touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;

fs::path Program(const char* name) { return fs::path(ZUVA_BINARY_DIR) / "bin" / name; }

// The names in a directory, sorted.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Case {
  const char* program;
  std::vector<std::string> args;
  int status;
  const char* out;  // what standard output starts with
  const char* err;  // what standard error starts with
};

TEST(HelpVersionTest, EachProgramAnswersAndTouchesNothing) {
  const std::string version = std::string(ZUVA_VERSION) + "\n";
  const Case cases[] = {
      {"xrefscan", {"--help"}, 0, "usage: xrefscan ", ""},
      {"xrefscan", {"--version"}, 0, "xrefscan 1.0.0\n", ""},
      {"xrefscan", {"verify", "--help"}, 0, "usage: xrefscan verify [OPTION]... FILE...\n", ""},
      {"xrefscan", {"verify", "a.ide", "--version"}, 0, "xrefscan 1.0.0\n", ""},
      {"xrefscan", {"--bogus"}, 1, "", "xrefscan: unknown command '--bogus'\nTry 'xrefscan --help'.\n"},
      {"xrefscan", {"verify", "--format", "xml", "a.ide"}, 1, "",
       "xrefscan verify: option '--format' takes text, json, sarif, junit, github or html, not 'xml'\n"
       "Try 'xrefscan verify --help'.\n"},
      {"pixforge", {"--help"}, 0, "usage: pixforge ", ""},
      {"pixforge", {"--version"}, 0, "pixforge 1.0.0\n", ""},
      {"pixforge", {"convert", "--help"}, 0, "usage: pixforge convert --from mac|pcx", ""},
      {"pixforge", {"convert", "--version"}, 0, "pixforge 1.0.0\n", ""},
      {"pixforge", {"convert", "--from=pcx", "--to=bmp", "--reduce=5", "a.pcx"}, 1, "",
       "pixforge convert: option '--reduce' applies only to --to pcx\n"
       "Try 'pixforge convert --help'.\n"},
      {"pixforge", {"--bogus"}, 1, "", "pixforge: unknown command '--bogus'\nTry 'pixforge --help'.\n"},
      {"frmnote", {"--help"}, 0, "usage: frmnote IDEFILE REPORTFILE\n", ""},
      {"frmnote", {"--version"}, 0, "frmnote 1.0.0\n", ""},
      {"frmnote", {"a.ide", "a.err", "b.err"}, 1, "",
       "frmnote: takes IDEFILE and REPORTFILE, not 3 arguments\nTry 'frmnote --help'.\n"},
      {"charmill", {"--help"}, 0, "usage: charmill\n", ""},
      {"charmill", {"--version"}, 0, "charmill 1.0.0\n", ""},
      {"charmill", {"charactr.lst"}, 1, "", "charmill: takes no arguments, not 'charactr.lst'"},
  };
  for (const Case& c : cases) {
    console_run::TempDir dir;
    // Something each program would act on, had it run.
    console_run::WriteFile(dir / "charactr.lst", "amp     038\n");
    console_run::WriteFile(dir / "a.ide", "<FRAME LABEL=\"A\">\n");
    console_run::WriteFile(dir / "a.err", "sgmls: error, line 1: x\n");
    const std::vector<std::string> before = Listing(dir.path());
    const console_run::Result r = console_run::Run(Program(c.program), c.args, dir.path());
    const std::string what = std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what << "\n" << r.out;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << what << "\n" << r.err;
    if (*c.out == '\0') {
      EXPECT_EQ(r.out, "") << what;
    }
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "") << what;
    }
    EXPECT_EQ(Listing(dir.path()), before) << what;
    EXPECT_EQ(console_run::ReadFile(dir / "a.err"), "sgmls: error, line 1: x\n") << what;
  }
  EXPECT_EQ(version, "1.0.0\n");  // the version the cases spell is the build's
}

}  // namespace
