// `pixforge convert` with the converters recorded instead of run: the
// programs and names are the dialog's, each step's failure is told, and the
// command-line errors are refused before anything starts. Then with
// stand-in converters run for real.
#include "pixforge/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/exec.h"
#include "platform/files.h"
#include "platform/test_support.h"

namespace pixforge {
namespace {

using Argv = std::vector<std::string>;
using win::testing::Exists;
using win::testing::ReadFile;
using win::testing::WriteFile;

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(ini_, "[Drives]\nC=" + dir_.path() + "\n[zuva]\nappldir=C:\\APPS\n");
    WriteFile(dir_ / "APPS/programs/.keep", "");
    win::ReloadDriveMap();
    WriteFile(input_, "picture");
    // A writer "makes" the file it is given after temp.bit, unless told not to.
    win::SetArgvExecHook([this](const Argv& argv, int) {
      started.push_back(argv);
      const bool reader = started.size() == 1;
      const int status = reader ? readerStatus : writerStatus;
      if (!reader && status == 0 && writerWrites && argv.size() > 2) WriteFile(argv[2], "converted");
      return status;
    });
  }
  void TearDown() override {
    win::SetArgvExecHook(nullptr);
    win::ReloadDriveMap();
  }

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    started.clear();
    return ConvertCommand(args, out, err);
  }

  win::testing::TempDir dir_;
  std::string ini_ = dir_ / "win.ini";
  std::string input_ = dir_ / "cat.mac";
  std::string temp_ = dir_ / "APPS/temp.bit";
  win::testing::ScopedWinIni scopedIni_{ini_};
  std::vector<Argv> started;
  std::ostringstream out, err;
  int readerStatus = 0;
  int writerStatus = 0;
  bool writerWrites = true;
};

TEST_F(ConvertCommandTest, RunsTheDialogsProgramsAndNamesTheOutputAfterTheInput) {
  ASSERT_EQ(Run({"--from", "mac", "--to", "pcx", "--reduce", "25", input_}), 0) << err.str();
  const std::string output = dir_ / "cat.PCX";
  const std::vector<Argv> expected = {
      {"C:\\APPS\\programs\\rdmac", temp_, input_},
      {"C:\\APPS\\programs\\wrpcx", temp_, output, "-r", ".25"}};
  EXPECT_EQ(started, expected);
  EXPECT_EQ(out.str(), output + "\n");
  EXPECT_TRUE(Exists(output));

  // PCX input, an output named on the command line, relative to the
  // directory the command runs in; names with blanks go whole.
  WriteFile(dir_ / "My Pics/dog.v2.pcx", "picture");
  ASSERT_EQ(chdir((dir_ / "My Pics").c_str()), 0);
  ASSERT_EQ(Run({"--from", "PCX", "--to", "g4", "dog.v2.pcx"}), 0) << err.str();
  const std::vector<Argv> pcx = {
      {"C:\\APPS\\programs\\rdpcx", dir_ / "My Pics/dog.v2.pcx", temp_},
      {"C:\\APPS\\programs\\wrg4", temp_, dir_ / "My Pics/dog.G4"}};
  EXPECT_EQ(started, pcx);
  ASSERT_EQ(Run({"--from", "pcx", "--to", "bmp", "dog.v2.pcx", "-o", "out one.bmp"}), 0)
      << err.str();
  EXPECT_EQ(started.back(), (Argv{"C:\\APPS\\programs\\wrbmp", temp_, dir_ / "My Pics/out one.bmp"}));
}

TEST_F(ConvertCommandTest, CommandLineErrorsStartNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string in = input_;
  const Case cases[] = {
      {{}, "the input type is missing: give --from mac or --from pcx"},
      {{"--from", "mac", in}, "the output type is missing: give --to bmp, g4, img or pcx"},
      {{"--from", "mac", "--to", "bmp"}, "INPUT is missing"},
      {{"--from", "g4", "--to", "bmp", in}, "option '--from' takes mac or pcx, not 'g4'"},
      {{"--from=mac", "--to=tif", in}, "option '--to' takes bmp, g4, img or pcx, not 'tif'"},
      {{"--from", "mac", "--to", "bmp", in, "-o"}, "option '-o' needs a value"},
      {{"--from", "mac", "--to", "bmp", "--fast", in}, "unknown option '--fast'"},
      {{"--from", "mac", "--to", "bmp", in, in}, "one INPUT only"},
      {{"--from", "mac", "--to", "bmp", "--reduce", "25", in},
       "option '--reduce' applies only to --to pcx"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "0", in},
       "option '--reduce' takes a whole percentage from 1 to 99, not '0' (Re-enter number "
       "without the leading zero)"},
      {{"--from", "mac", "--to", "pcx", "--reduce=", in},
       "not '' (Please enter a whole number between 1-99)"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "100", in},
       "not '100' (PLease enter a number between 1 - 99)"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "-5", in},
       "not '-5' (Re-enter number without the sign)"},
      {{"--from", "mac", "--to", "pcx", "--reduce", "25%", in},
       "not '25%' (Only numeric characters allowed)"},
      {{"--from", "pcx", "--to", "pcx", in}, "a PCX picture is not converted to its own type"},
      {{"--from", "mac", "--to", "bmp", dir_ / "none.mac"}, "none.mac: no such file"},
      {{"--from", "mac", "--to", "bmp", in, "-o", in}, "is the input itself"},
      {{"--from", "mac", "--to", "bmp", in, "-o", ""}, "an empty name names no file"},
      {{"--from", "mac", "--to", "bmp", in, "-o", "Q:\\CAT.BMP"},
       "Q:\\CAT.BMP: drive Q: is not mapped in [Drives] of "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_TRUE(started.empty()) << c.message;
    EXPECT_EQ(out.str(), "");
  }
}

// The same spellings as `xrefscan verify`: values joined by '=' or to a
// short option, options after INPUT, "--" before a name that looks like one.
TEST_F(ConvertCommandTest, OptionsAreSpelledAsInTheOtherBatchCommand) {
  WriteFile(dir_ / "-cat.mac", "picture");
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  ASSERT_EQ(Run({"--to=bmp", "-oout.bmp", "--from=mac", "--", "-cat.mac"}), 0) << err.str();
  EXPECT_EQ(started.back(), (Argv{"C:\\APPS\\programs\\wrbmp", temp_, dir_ / "out.bmp"}));

  EXPECT_EQ(Run({"--from", "mac", "--bogus"}), 1);
  EXPECT_EQ(err.str(), "pixforge convert: unknown option '--bogus'\nTry 'pixforge convert --help'.\n");

  // --help and --version answer wherever they stand, and start nothing.
  EXPECT_EQ(Run({"--from", "g4", "--help"}), 0);
  EXPECT_EQ(out.str(), ConvertUsage);
  EXPECT_EQ(Run({input_, "--version"}), 0);
  EXPECT_EQ(out.str(), "pixforge " ZUVA_VERSION "\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(started.empty());
}

TEST_F(ConvertCommandTest, AFailedStepIsTold) {
  readerStatus = 3;
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("the reader rdmac failed (exit status 3): C:\\APPS\\programs\\rdmac " +
                           temp_ + " " + input_ + "\n"),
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
  WriteFile(ini_, "[zuva]\nappldir=Q:\\APPS\n");
  EXPECT_EQ(Run({"--from", "mac", "--to", "bmp", input_}), 1);
  EXPECT_NE(err.str().find("Q:\\APPS\\temp.bit: drive Q: is not mapped"), std::string::npos)
      << err.str();
  EXPECT_TRUE(started.empty());
}

// Stand-ins for the converters, run for real: each logs its arguments one
// a line, and a writer makes the file it is given after temp.bit.
TEST_F(ConvertCommandTest, TheConvertersGetNamesWithBlanksAsOneArgumentEach) {
  win::SetArgvExecHook(nullptr);
  const std::string product = dir_ / "My Product";
  WriteFile(ini_, "[zuva]\nappldir=" + product + "\n");
  const char* const recorder =
      "#!/bin/sh\n"
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/../argv.log\"\n"
      "case $(basename \"$0\") in wr*) printf 'picture' > \"$2\" ;; esac\n";
  for (const char* name : {"rdmac", "wrbmp"}) {
    const std::string program = product + "/programs/" + name;
    WriteFile(program, recorder);
    chmod(program.c_str(), 0755);
  }
  const std::string input = dir_ / "My Pics/cat one.mac";
  WriteFile(input, "picture");
  const std::string output = dir_ / "My Pics/cat one.BMP";

  ASSERT_EQ(Run({"--from", "mac", "--to", "bmp", input}), 0) << err.str();
  EXPECT_EQ(out.str(), output + "\n");
  EXPECT_EQ(ReadFile(product + "/argv.log"),
            product + "/temp.bit\n" + input + "\n" + product + "/temp.bit\n" + output + "\n");
  EXPECT_EQ(ReadFile(output), "picture");
}

}  // namespace
}  // namespace pixforge
