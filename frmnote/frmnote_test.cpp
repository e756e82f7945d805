#include "frmnote/frmnote.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "frmnote/system_calls.h"
#include "platform/sys.h"
#include "platform/test_support.h"

namespace frmnote {
namespace {

using win::testing::ReadFile;
using win::testing::WriteFile;

namespace fs = std::filesystem;
using win::sys::Call;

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
    WriteFile(ide_, kIde);
    WriteFile(report_, kReport);
  }
  void TearDown() override {
    win::sys::Reset();
    gSystem = DefaultSystemCalls();
    fs::remove_all(dir_);
  }


  // Runs FRMNOTE and returns its exit status; `messages_` gets what it said.
  int RunFrmnote() {
    return win::testing::Capturing(&messages_, [&](std::FILE* err) {
      return frmnote::Run(ide_.c_str(), report_.c_str(), temporary_.c_str(), err);
    });
  }

  std::set<std::string> Files() const { return win::testing::FileNames(dir_.string()); }

  static std::string Both() {
    return "\nFinding ZUVA frame labels ...\n\nInserting frame labels into SGMLS output file ...";
  }
  std::string CannotWrite(const std::string& name) const {
    return "\nERROR: could not open <" + name + "> for writing\n";
  }

  fs::path dir_;
  std::string ide_, report_, temporary_, messages_;
};

TEST_F(RunTest, ReplacesTheReportAndDeletesTheTemporaryFile) {
  EXPECT_EQ(RunFrmnote(), 0);
  EXPECT_EQ(messages_, Both());
  EXPECT_EQ(ReadFile(report_), kAnnotated);
  EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
  // What the user owns reaches the disk before it replaces the report.
  EXPECT_GE(win::sys::CallCount(Call::Fsync), 1);
}

TEST_F(RunTest, TheReportKeepsItsModeAndALinkStaysALink) {
  fs::create_directory(dir_ / "real");
  const std::string real = (dir_ / "real" / "doc.err").string();
  fs::rename(report_, real);
  fs::create_symlink("real/doc.err", report_);
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  EXPECT_EQ(RunFrmnote(), 0);
  EXPECT_EQ(messages_, Both());
  EXPECT_TRUE(fs::is_symlink(report_));
  EXPECT_EQ(ReadFile(real), kAnnotated);
  struct stat info;
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path().filename(), "doc.err");
}

TEST_F(RunTest, WithoutFramesTheReportIsNotTouched) {
  WriteFile(ide_, "<FILE>\nno frames\n");
  EXPECT_EQ(RunFrmnote(), 0);
  EXPECT_EQ(messages_, "\nFinding ZUVA frame labels ...");
  EXPECT_EQ(ReadFile(report_), kReport);
  EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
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
       [] { win::sys::FailNth(Call::Write, 1, ENOSPC, /*sticky=*/true); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(RunFrmnote(), 0);
    win::sys::Reset();
    gSystem = DefaultSystemCalls();
    EXPECT_EQ(messages_, c.messages.empty() ? Both() + CannotWrite(temporary_) : c.messages);
    EXPECT_EQ(ReadFile(report_), kReport);
    EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
  }
}

// A temporary name that is taken is never opened for writing: it may be
// another run's temporary file in this directory, an input, or a link to
// anywhere. The run stops before its second pass and touches nothing.
TEST_F(RunTest, ATakenTemporaryNameStopsTheRunAndIsLeftAlone) {
  const std::string elsewhere = (dir_ / "elsewhere").string();
  struct {
    const char* name;
    void (*make)(const std::string& temporary, const std::string& report, const std::string& ide);
  } cases[] = {
      {"another run's temporary file",
       [](const std::string& temporary, const std::string&, const std::string&) {
         WriteFile(temporary, "other run\n");
       }},
      {"a hard link to the report",
       [](const std::string& temporary, const std::string& report, const std::string&) {
         fs::create_hard_link(report, temporary);
       }},
      {"a hard link to the document",
       [](const std::string& temporary, const std::string&, const std::string& ide) {
         fs::create_hard_link(ide, temporary);
       }},
      {"a link to a file that does not exist",
       [](const std::string& temporary, const std::string&, const std::string&) {
         fs::create_symlink("elsewhere", temporary);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(temporary_, report_, ide_);
    const std::string before = ReadFile(temporary_);
    EXPECT_EQ(RunFrmnote(), 0);
    EXPECT_EQ(messages_, "\nFinding ZUVA frame labels ..." + CannotWrite(temporary_));
    EXPECT_EQ(ReadFile(report_), kReport);
    EXPECT_EQ(ReadFile(ide_), kIde);
    EXPECT_EQ(ReadFile(temporary_), before);
    EXPECT_FALSE(fs::exists(elsewhere));
    fs::remove(temporary_);
    EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
  }
}

// Failures of the copy back: the report stays as it was, and the temporary
// file, as ever, stays in place with the annotated text.
TEST_F(RunTest, FailureDuringTheCopyBackKeepsTheReportAndTheTemporaryFile) {
  struct {
    const char* name;
    void (*inject)();
  } cases[] = {
      {"the report's place cannot be looked at",
       [] { win::sys::FailNth(Call::Lstat, 1, EIO); }},
      {"the new report takes only part of the text",
       [] {
         // Writes to the new file beside the report fail; the others pass.
         win::sys::ops().write = [](int fd, const void* data, size_t size) -> ssize_t {
           char link[64], target[4096];
           std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
           ssize_t n = readlink(link, target, sizeof target - 1);
           target[n > 0 ? n : 0] = '\0';
           if (std::string(target).find("/.doc.err.") != std::string::npos) {
             errno = ENOSPC;
             return -1;
           }
           return ::write(fd, data, size);
         };
       }},
      {"the new report cannot be flushed", [] { win::sys::FailNth(Call::Fsync, 1, EIO); }},
      {"the new report cannot be renamed", [] { win::sys::FailNth(Call::Rename, 1, EACCES); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(RunFrmnote(), 0);
    win::sys::Reset();
    EXPECT_EQ(messages_, Both() + CannotWrite(report_));
    EXPECT_EQ(ReadFile(report_), kReport);
    EXPECT_EQ(ReadFile(temporary_), kAnnotated);
    fs::remove(temporary_);
    EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
  }
}

TEST_F(RunTest, FailedDeletionOfTheTemporaryFileIsTheOnlyNonZeroStatus) {
  win::sys::FailNth(Call::Unlink, 1, EBUSY);
  EXPECT_EQ(RunFrmnote(), 1);
  EXPECT_EQ(messages_, Both() + "\nERROR: could not delete <" + temporary_ + ">\n");
  EXPECT_EQ(ReadFile(report_), kAnnotated);
}

// For every kind of file call, fail the first, second, third ... call of a
// whole run until a run passes without the fault firing. Whatever fails,
// the run ends normally, says so when the report was not annotated, and the
// report is its old text or its new text, never a part of either.
TEST_F(RunTest, AnyFailedFileCallLeavesTheReportOldOrNew) {
  struct Kind {
    Call call;
    int error;
    bool sticky;
  } kinds[] = {
      {Call::Write, ENOSPC, true}, {Call::Write, EIO, false}, {Call::Read, EIO, false},
      {Call::Rename, EXDEV, false}, {Call::Fsync, EIO, false}, {Call::Open, EMFILE, false},
      {Call::Close, EIO, false},    {Call::Fstat, EIO, false}, {Call::Lstat, EIO, false},
      {Call::Unlink, EBUSY, false}, {Call::Fchmod, EPERM, false},
  };
  for (const Kind& kind : kinds) {
    bool completed = false;
    for (long nth = 1; nth <= 100 && !completed; ++nth) {
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind.call)) + ", call " +
                   std::to_string(nth) + (kind.sticky ? " on" : ""));
      win::sys::Reset();
      WriteFile(report_, kReport);
      win::sys::FailNth(kind.call, nth, kind.error, kind.sticky);
      const int status = RunFrmnote();
      completed = !win::sys::FaultFired();
      win::sys::Reset();

      const std::string report = ReadFile(report_);
      const bool deletionFailed = messages_ == Both() + "\nERROR: could not delete <" +
                                                   temporary_ + ">\n";
      if (report == kAnnotated) {
        EXPECT_TRUE((status == 0 && messages_ == Both()) || (status == 1 && deletionFailed))
            << messages_;
      } else {
        EXPECT_EQ(report, kReport);
        EXPECT_EQ(status, 0);
        EXPECT_NE(messages_.find("\nERROR: "), std::string::npos) << messages_;
      }
      if (completed) {
        EXPECT_EQ(report, kAnnotated);
      }
      // Only a temporary file whose copy back failed, or could not be
      // deleted, may stay; it then holds the whole annotated text.
      std::set<std::string> files = Files();
      if (files.erase(kTemporaryName) == 1) {
        EXPECT_EQ(ReadFile(temporary_), kAnnotated);
        EXPECT_TRUE(deletionFailed || messages_.find(CannotWrite(report_)) != std::string::npos ||
                    messages_.find("<" + temporary_ + "> for reading") != std::string::npos)
            << messages_;
        fs::remove(temporary_);
      }
      EXPECT_EQ(files, (std::set<std::string>{"doc.ide", "doc.err"}));
    }
    EXPECT_TRUE(completed) << "a run kept failing on call kind " << static_cast<int>(kind.call);
  }
}

}  // namespace
}  // namespace frmnote
