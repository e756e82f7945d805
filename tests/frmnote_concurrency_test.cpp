// Two runs of the built frmnote at once in one directory, on different
// reports: they share the name of the temporary file, so one of them may be
// turned away, but neither report ever gets the other's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;

const fs::path kProgram = fs::path(ZUVA_BINARY_DIR) / "bin" / "frmnote";
const char kTemporary[] = "t916437z.1&2";
// What a completed run writes to standard error, compared whole; it ends without a newline.
const std::string kDone =
    "\nFinding ZUVA frame labels ...\n\nInserting frame labels into SGMLS output file ...";
// Contains the name in kTemporary, so the two must change together.
const std::string kTurnedAway =
    "\nFinding ZUVA frame labels ...\nERROR: could not open <t916437z.1&2> for writing\n";

std::string Document() {
  std::string text = "<FILE>\n";
  for (int i = 1; i <= 200; ++i) text += "<FRAME LABEL=\"F" + std::to_string(i) + "\">\n\n";
  return text;
}

// About a megabyte of messages, each report with its own text.
std::string Report(const std::string& tag) {
  std::string text;
  for (unsigned i = 0; text.size() < (1u << 20); ++i) {
    // The line numbers stay within 1 to 400 and jump about: i = 31 gives 403 % 400 + 1 = 4. Both
    // lines of a message carry the tag, so text from the other report would show.
    text += "sgmls: SGML error at doc.ide, line " + std::to_string(i * 13 % 400 + 1) + " in " +
            tag + ":\n        a message of report " + tag + "\n";
  }
  return text;
}

TEST(FrmnoteConcurrencyTest, TwoRunsInOneDirectoryNeverMixTheirReports) {
  console_run::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  WriteFile(dir / "doc.ide", Document());
  const std::string names[2] = {"a.err", "b.err"};
  std::string before[2], after[2];
  for (int r = 0; r < 2; ++r) {
    before[r] = Report(names[r]);
    WriteFile(dir / names[r], before[r]);
    // A run with no rival supplies the expected text for the rounds below.
    console_run::Result alone = console_run::Run(kProgram, {"doc.ide", names[r]}, dir.path());
    ASSERT_EQ(alone.err, kDone);
    after[r] = ReadFile(dir / names[r]);
    // If the two texts were equal, the checks below could not tell an annotated report from an
    // untouched one.
    ASSERT_NE(after[r], before[r]);
  }

  int turnedAway = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child[2];
    for (int r = 0; r < 2; ++r) WriteFile(dir / names[r], before[r]);
    // Both children are started before either is waited for, so that the runs can overlap. Each
    // has its own output files.
    for (int r = 0; r < 2; ++r) {
      child[r] = console_run::Start(kProgram, {"doc.ide", names[r]}, dir.path(),
                                    dir / (names[r] + ".out"),
                                    dir / (names[r] + ".msg"));
      ASSERT_GT(child[r], 0);
    }
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(names[r]);
      // A turned-away run also exits with 0, so only its messages tell the two outcomes apart.
      EXPECT_EQ(console_run::Wait(child[r]), 0);
      const std::string messages = ReadFile(dir / (names[r] + ".msg"));
      const std::string report = ReadFile(dir / names[r]);
      if (messages == kTurnedAway) {
        EXPECT_TRUE(report == before[r]) << "a turned-away run changed its report";
        ++turnedAway;
      } else {
        EXPECT_EQ(messages, kDone);
        EXPECT_TRUE(report == after[r]) << "the report is not its own annotated text";
      }
    }
    // Checked once both runs have ended, since either may still be using the file before that.
    EXPECT_FALSE(fs::exists(dir / kTemporary));
  }
  // Printed, not checked, because the number depends on timing.
  std::printf("%d of 20 runs were turned away\n", turnedAway);
}

}  // namespace
