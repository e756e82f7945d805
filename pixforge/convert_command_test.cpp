// `pixforge convert` with the converters recorded instead of run: the
// commands are the dialog's, each step's failure is told, and the
// command-line errors are refused before anything starts.
#include "pixforge/convert_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/exec.h"
#include "platform/test_support.h"

namespace pixforge {
namespace {

using win::testing::Exists;
using win::testing::WriteFile;

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(ini_, "[zuva]\nappldir=C:\\APPS\n");
    WriteFile(input_, "picture");
    // A writer "makes" the last name of its command unless told not to.
    win::SetExecHook([this](const std::string& command, int) {
      started.push_back(command);
      const bool reader = started.size() == 1;
      const int status = reader ? readerStatus : writerStatus;
      if (!reader && status == 0 && writerWrites) {
        std::string name = command.substr(command.find("temp.bit ") + 9);
        name = name.substr(0, name.find(' '));
        WriteFile(name, "converted");
      }
      return status;
    });
  }
  void TearDown() override { win::SetExecHook(nullptr); }

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    started.clear();
    return ConvertCommand(args, out, err);
  }

  win::testing::TempDir dir_;
  std::string ini_ = dir_ / "win.ini";
  std::string input_ = dir_ / "cat.mac";
  win::testing::ScopedWinIni scopedIni_{ini_};
  std::vector<std::string> started;
  std::ostringstream out, err;
  int readerStatus = 0;
  int writerStatus = 0;
  bool writerWrites = true;
};

TEST_F(ConvertCommandTest, RunsTheDialogsCommandsAndNamesTheOutputAfterTheInput) {
  ASSERT_EQ(Run({"--from", "mac", "--to", "pcx", "--reduce", "25", input_}), 0) << err.str();
  const std::string output = dir_ / "cat.PCX";
  const std::vector<std::string> expected = {
      "C:\\APPS\\programs\\rdmac C:\\APPS\\temp.bit " + input_,
      "C:\\APPS\\programs\\wrpcx C:\\APPS\\temp.bit " + output + " -r .25"};
  EXPECT_EQ(started, expected);
  EXPECT_EQ(out.str(), output + "\n");
  EXPECT_TRUE(Exists(output));

  // PCX input, an output named on the command line, relative to the
  // directory the command runs in.
  WriteFile(dir_ / "dog.v2.pcx", "picture");
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  ASSERT_EQ(Run({"--from", "PCX", "--to", "g4", "dog.v2.pcx"}), 0) << err.str();
  const std::vector<std::string> pcx = {
      "C:\\APPS\\programs\\rdpcx " + (dir_ / "dog.v2.pcx") + " C:\\APPS\\temp.bit",
      "C:\\APPS\\programs\\wrg4 C:\\APPS\\temp.bit " + (dir_ / "dog.G4")};
  EXPECT_EQ(started, pcx);
  ASSERT_EQ(Run({"--from", "pcx", "--to", "bmp", "dog.v2.pcx", "-o", "out.bmp"}), 0) << err.str();
  EXPECT_EQ(started.back(), "C:\\APPS\\programs\\wrbmp C:\\APPS\\temp.bit " + (dir_ / "out.bmp"));
}

TEST_F(ConvertCommandTest, CommandLineErrorsStartNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string in = input_;
  const Case cases[] = {
      {{}, "--from is missing"},
      {{"--from", "mac", in}, "--to is missing"},
      {{"--from", "mac", "--to", "bmp"}, "INPUT is missing"},
      {{"--from", "g4", "--to", "bmp", in}, "the input type is mac or pcx"},
      {{"--from", "mac", "--to", "tif", in}, "the output type is bmp, g4, img or pcx"},
      {{"--from", "mac", "--to", "bmp", in, "-o"}, "-o needs a value"},
      {{"--from", "mac", "--to", "bmp", "--fast", in}, "unknown option --fast"},
      {{"--from", "mac", "--to", "bmp", in, in}, "one INPUT only"},
      {{"--from", "mac", "--to", "bmp", "--reduce", "25", in}, "--reduce applies only to --to pcx"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "0", in},
       "Re-enter number without the leading zero"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "", in},
       "Please enter a whole number between 1-99"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "100", in},
       "PLease enter a number between 1 - 99"},
      {{"--from", "pcx", "--to", "pcx", in}, "a PCX picture is not converted to its own type"},
      {{"--from", "mac", "--to", "bmp", dir_ / "none.mac"}, "none.mac: no such file"},
      {{"--from", "mac", "--to", "bmp", in, "-o", in}, "is the input itself"},
      {{"--from", "mac", "--to", "bmp", in, "-o", dir_ / "my cat.bmp"}, "one with a blank"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_TRUE(started.empty()) << c.message;
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(ConvertCommandTest, AFailedStepIsTold) {
  readerStatus = 3;
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("the reader rdmac failed (exit status 3): C:\\APPS\\programs\\rdmac"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(started.size(), 1u);  // no writer after a failed reader

  readerStatus = -1;
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("the reader rdmac could not be started"), std::string::npos);

  readerStatus = 0;
  writerStatus = 1;
  EXPECT_EQ(Run({"--from", "mac", "--to", "img", input_}), 1);
  EXPECT_NE(err.str().find("the writer wrimg failed (exit status 1)"), std::string::npos);

  // A writer that says it succeeded but made nothing, or left an old
  // output as it was.
  writerStatus = 0;
  writerWrites = false;
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("the writer wrbmp made no output " + (dir_ / "cat.BMP")),
            std::string::npos)
      << err.str();
  WriteFile(dir_ / "cat.BMP", "old");
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("made no output"), std::string::npos);
  EXPECT_EQ(out.str(), "");
}

TEST_F(ConvertCommandTest, TheProductDirectoryComesFromWinIni) {
  WriteFile(ini_, "[other]\nappldir=C:\\APPS\n");
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("no product directory: " + ini_ + " has no appldir in section [zuva]"),
            std::string::npos)
      << err.str();
  WriteFile(ini_, "[zuva]\nappldir=C:\\" + std::string(70, 'x') + "\n");
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("longer than 67 characters"), std::string::npos) << err.str();
  WriteFile(ini_, "[zuva]\nappldir=C:\\MY APPS\n");
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("holds a blank"), std::string::npos) << err.str();
  EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace pixforge
