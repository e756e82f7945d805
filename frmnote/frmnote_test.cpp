#include "frmnote/frmnote.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frmnote/system_calls.h"

namespace frmnote {
namespace {

namespace fs = std::filesystem;

const char kIde[] = "<FILE>\n<FRAME LABEL=\"Intro\">\n\n\n<FRAME LABEL='Next'>\n";
const char kReport[] = "sgmls: SGML error at doc.ide, line 6 at \">\":\n        Bad tag\n";
const char kAnnotated[] =
    "sgmls: SGML error at doc.ide, line 6 at \">\":\n        Bad tag\n"
    "       ZUVA FRAME LABEL: 'Next' (frame starts on line 5)\n\n";

// A directory of the test's own holding doc.ide, doc.err and the name of the
// temporary file; the system calls are the real ones again afterwards.
class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "frmnote-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ide_ = (dir_ / "doc.ide").string();
    report_ = (dir_ / "doc.err").string();
    temporary_ = (dir_ / kTemporaryName).string();
    Write(ide_, kIde);
    Write(report_, kReport);
  }
  void TearDown() override {
    gSystem = DefaultSystemCalls();
    fs::remove_all(dir_);
  }

  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs FRMNOTE and returns its exit status; `messages_` gets what it said.
  int RunFrmnote() {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&buffer, &size);
    int status = frmnote::Run(ide_.c_str(), report_.c_str(), temporary_.c_str(), err);
    std::fclose(err);
    messages_.assign(buffer, size);
    std::free(buffer);
    return status;
  }

  std::string Both() const {
    return "\nFinding ZUVA frame labels ...\n\nInserting frame labels into SGMLS output file ...";
  }

  fs::path dir_;
  std::string ide_, report_, temporary_, messages_;
};

TEST_F(RunTest, ReplacesTheReportAndDeletesTheTemporaryFile) {
  EXPECT_EQ(RunFrmnote(), 0);
  EXPECT_EQ(messages_, Both());
  EXPECT_EQ(Read(report_), kAnnotated);
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(RunTest, WithoutFramesTheReportIsNotTouched) {
  Write(ide_, "<FILE>\nno frames\n");
  EXPECT_EQ(RunFrmnote(), 0);
  EXPECT_EQ(messages_, "\nFinding ZUVA frame labels ...");
  EXPECT_EQ(Read(report_), kReport);
  EXPECT_FALSE(fs::exists(temporary_));
}

// Before the copy back begins, every failure leaves the report as it was and
// no temporary file behind.
TEST_F(RunTest, FailureBeforeTheCopyBackLeavesTheReport) {
  struct {
    const char* name;
    void (*inject)();
    std::string messages;
  } cases[] = {
      {"no memory for a label",
       [] { gSystem.allocate = [](std::size_t) -> void* { return nullptr; }; },
       "\nFinding ZUVA frame labels ...\nERROR: memory allocation failure - too many frame "
       "labels in IDE file\n"},
      {"temporary file cannot be written",
       [] {
         gSystem.write = [](const void*, std::size_t, std::FILE*) -> std::size_t { return 0; };
       },
       ""},
      {"temporary file cannot be flushed",
       [] {
         gSystem.close = [](std::FILE* file) {
           int result = std::fclose(file);
           return result == 0 ? EOF : result;
         };
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(RunFrmnote(), 0);
    gSystem = DefaultSystemCalls();
    std::string expected = c.messages.empty()
                               ? Both() + "\nERROR: could not open <" + temporary_ + "> for writing\n"
                               : c.messages;
    EXPECT_EQ(messages_, expected);
    EXPECT_EQ(Read(report_), kReport);
    EXPECT_FALSE(fs::exists(temporary_));
  }
}

TEST_F(RunTest, TemporaryNameThatIsAnInputIsRefused) {
  for (const std::string* input : {&report_, &ide_}) {
    std::string kept = Read(*input);
    fs::create_hard_link(*input, temporary_);
    EXPECT_EQ(RunFrmnote(), 0);
    EXPECT_EQ(messages_, "\nFinding ZUVA frame labels ...\nERROR: could not open <" + temporary_ +
                             "> for writing\n");
    EXPECT_EQ(Read(*input), kept);
    fs::remove(temporary_);
  }
}

// Once the copy back has begun, the temporary file holds the only whole copy
// of the annotated report, so it stays.
TEST_F(RunTest, FailureDuringTheCopyBackKeepsTheTemporaryFile) {
  static std::string reportName;
  reportName = report_;
  struct {
    const char* name;
    void (*inject)();
  } cases[] = {
      {"report cannot be opened for writing",
       [] {
         gSystem.open = [](const char* name, const char* mode) -> std::FILE* {
           if (reportName == name && mode[0] == 'w') return nullptr;
           return std::fopen(name, mode);
         };
       }},
      {"report takes only part of the text",
       [] {
         static std::FILE* report;
         report = nullptr;
         gSystem.open = [](const char* name, const char* mode) {
           std::FILE* file = std::fopen(name, mode);
           if (reportName == name && mode[0] == 'w') report = file;
           return file;
         };
         gSystem.write = [](const void* data, std::size_t size, std::FILE* file) {
           return file == report ? size / 2 : std::fwrite(data, 1, size, file);
         };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(RunFrmnote(), 0);
    gSystem = DefaultSystemCalls();
    EXPECT_EQ(messages_, Both() + "\nERROR: could not open <" + report_ + "> for writing\n");
    EXPECT_EQ(Read(temporary_), kAnnotated);
    fs::remove(temporary_);
    Write(report_, kReport);
  }
}

TEST_F(RunTest, FailedDeletionOfTheTemporaryFileIsTheOnlyNonZeroStatus) {
  gSystem.remove = [](const char*) { return -1; };
  EXPECT_EQ(RunFrmnote(), 1);
  EXPECT_EQ(messages_, Both() + "\nERROR: could not delete <" + temporary_ + ">\n");
  EXPECT_EQ(Read(report_), kAnnotated);
}

}  // namespace
}  // namespace frmnote
