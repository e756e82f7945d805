// The options of `xrefscan verify` that choose the output, what fails the
// job and where files go: each in both spellings, and what a wrong value
// is told.
#include "verifier/app/batch_options.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(VerifyOptionsTest, EveryOptionReachesItsField) {
  VerifyOptions options;
  std::string error;
  ASSERT_EQ(ParseVerifyArguments({"--format=sarif", "--exclude", "sounds/*", "a.ide",
                                  "--exclude=*.WAV", "--baseline", "b.json",
                                  "--write-baseline=nb.json", "--index-dir", "ix",
                                  "--report-dir=rp", "--quiet", "--no-progress", "--line-buffered",
                                  "--jobs=3"},
                                 &options, &error),
            ParseOutcome::Run)
      << error;
  VerifyOptions expected;
  expected.format = OutputFormat::Sarif;
  expected.excludes = {"sounds/*", "*.WAV"};
  expected.baseline = "b.json";
  expected.writeBaseline = "nb.json";
  expected.indexDir = "ix";
  expected.reportDir = "rp";
  expected.quiet = expected.noProgress = expected.lineBuffered = true;
  expected.jobs = 3;
  expected.files = {"a.ide"};
  EXPECT_EQ(options, expected);

  for (const char* name : {"text", "json", "sarif", "junit", "github"}) {
    OutputFormat format{};
    ASSERT_TRUE(ParseOutputFormat(name, &format)) << name;
    EXPECT_STREQ(OutputFormatName(format), name);
  }
}

TEST(VerifyOptionsTest, AWrongValueSaysWhatWasExpected) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--format", "xml", "a.ide"},
       "option '--format' takes text, json, sarif, junit, github or html, not 'xml'"},
      {{"--format=JSON", "a.ide"},
       "option '--format' takes text, json, sarif, junit, github or html, not 'JSON'"},
      {{"--exclude=", "a.ide"}, "option '--exclude' takes a pattern, not an empty one"},
      {{"--baseline", "", "a.ide"}, "option '--baseline' takes a file name, not an empty one"},
      {{"--write-baseline=", "a.ide"},
       "option '--write-baseline' takes a file name, not an empty one"},
      {{"--index-dir=", "a.ide"}, "option '--index-dir' takes a directory, not an empty one"},
      {{"--report-dir", "", "a.ide"}, "option '--report-dir' takes a directory, not an empty one"},
      {{"--quiet=yes", "a.ide"}, "option '--quiet' takes no value"},
      {{"--jobs", "0", "a.ide"}, "option '--jobs' takes a number of processes from 1 to 256, not '0'"},
      {{"--jobs=257", "a.ide"}, "option '--jobs' takes a number of processes from 1 to 256, not '257'"},
      {{"--jobs=-2", "a.ide"}, "option '--jobs' takes a number of processes from 1 to 256, not '-2'"},
      {{"--jobs", "99999999999", "a.ide"},
       "option '--jobs' takes a number of processes from 1 to 256, not '99999999999'"},
      {{"a.ide", "--exclude"}, "option '--exclude' needs a value"},
  };
  for (const Case& c : cases) {
    VerifyOptions options;
    std::string error;
    EXPECT_EQ(ParseVerifyArguments(c.args, &options, &error), ParseOutcome::Error) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(VerifyOptionsTest, HelpAndVersionAnswerWhereverTheyStand) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
  } cases[] = {
      {{"--version"}, ParseOutcome::Version},
      {{"--start", "x", "--version"}, ParseOutcome::Version},
      {{"--format=xml", "-h"}, ParseOutcome::Help},
      {{"a.ide", "--help", "--version"}, ParseOutcome::Help},
  };
  for (const Case& c : cases) {
    VerifyOptions options;
    std::string error;
    EXPECT_EQ(ParseVerifyArguments(c.args, &options, &error), c.outcome);
  }
}

}  // namespace
}  // namespace app
