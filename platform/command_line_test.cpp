// The shared reading of batch command lines: every spelling of an option
// and its value, and the messages for what is wrong.
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace win {
namespace {

enum { kFrom = 1, kYes, kOut };
const std::vector<CommandOption> kTable = {
    {kFrom, "from", 0, true}, {kYes, "yes", 0, false}, {kOut, nullptr, 'o', true}};

// The options read, as "shown=value" words, then the operands.
std::vector<std::string> Read(const std::vector<std::string>& args, std::string* error) {
  CommandLine line;
  error->clear();
  if (!ReadCommandLine(args, kTable, &line, error)) return {};
  std::vector<std::string> words;
  for (const GivenOption& o : line.options) words.push_back(o.shown + "=" + o.value);
  words.push_back("|");
  words.insert(words.end(), line.operands.begin(), line.operands.end());
  return words;
}

TEST(CommandLineTest, EverySpellingOfAValueAndOptionsAnywhere) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> words;
  } cases[] = {
      {{"--from", "pcx", "a"}, {"--from=pcx", "|", "a"}},
      {{"a", "--from=pcx"}, {"--from=pcx", "|", "a"}},
      {{"--fr=pcx", "a"}, {"--from=pcx", "|", "a"}},  // a unique prefix
      {{"--from="}, {"--from=", "|"}},                // an empty value is the caller's to judge
      {{"-oX", "-o", "Y", "b", "a"}, {"-o=X", "-o=Y", "|", "b", "a"}},
      {{"--yes", "--", "--from", "-o"}, {"--yes=", "|", "--from", "-o"}},
      {{"-", "a"}, {"|", "-", "a"}},  // a lone '-' is an operand
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Read(c.args, &error), c.words) << error;
    EXPECT_EQ(error, "");
  }
}

TEST(CommandLineTest, MistakesNameTheOptionAsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"a", "--from"}, "option '--from' needs a value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--yes=1"}, "option '--yes' takes no value"},
      {{"--bogus=3", "a"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--from", "pcx", "-ox", "-q"}, "unknown option '-q'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Read(c.args, &error).empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // A scan starts afresh after a refused one.
  std::string error;
  EXPECT_EQ(Read({"a", "-oZ"}, &error), (std::vector<std::string>{"-o=Z", "|", "a"}));
}

}  // namespace
}  // namespace win
