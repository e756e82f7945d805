#include "charmill/charmill.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/sys.h"
#include "platform/test_support.h"

namespace charmill {
namespace {

using win::testing::ReadFile;
using win::testing::WriteFile;

namespace fs = std::filesystem;
using win::sys::Call;

const char kList[] = "amp     038\napos    039\nast     042\n";
const std::string kNewTable("ENTDATA\0\x03\x00"
                            "amp\0\0\0\0\0\x26\x00"
                            "apos\0\0\0\0\x27\x00"
                            "ast\0\0\0\0\0\x2a\x00",
                            40);
// The table of an earlier run, which a failed run must leave as it was.
const std::string kOldTable("ENTDATA\0\x01\x00"
                            "lt\0\0\0\0\0\0\x3c\x00",
                            20);

class CharmillRunTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "charmill-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    list_ = (dir_ / kListName).string();
    table_ = (dir_ / kTableName).string();
    WriteFile(list_, kList);
  }
  void TearDown() override {
    win::sys::Reset();
    fs::remove_all(dir_);
  }


  // Runs CHARMILL and returns its exit status; `messages_` gets what it said.
  int RunCharmill() {
    return win::testing::Capturing(&messages_, [&](std::FILE* err) {
      return charmill::Run(list_.c_str(), table_.c_str(), err);
    });
  }

  std::set<std::string> Files() const { return win::testing::FileNames(dir_.string()); }

  fs::path dir_;
  std::string list_, table_, messages_;
};

TEST_F(CharmillRunTest, ReplacesTheTableKeepingItsModeAndFlushesIt) {
  WriteFile(table_, kOldTable);
  ASSERT_EQ(chmod(table_.c_str(), 0604), 0);
  EXPECT_EQ(RunCharmill(), 0);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(ReadFile(table_), kNewTable);
  struct stat info;
  ASSERT_EQ(stat(table_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_GE(win::sys::CallCount(Call::Fsync), 1);
  EXPECT_EQ(Files(), (std::set<std::string>{kListName, kTableName}));
}

TEST_F(CharmillRunTest, ALinkedTableIsReplacedWhereItLies) {
  fs::create_directory(dir_ / "product");
  const std::string real = (dir_ / "product" / kTableName).string();
  WriteFile(real, kOldTable);
  fs::create_symlink(fs::path("product") / kTableName, table_);
  EXPECT_EQ(RunCharmill(), 0);
  EXPECT_TRUE(fs::is_symlink(table_));
  EXPECT_EQ(ReadFile(real), kNewTable);
}

// A run that fails part way, whatever the cause, keeps the previous table.
TEST_F(CharmillRunTest, AFailedRunLeavesThePreviousTable) {
  std::string tooMany;
  for (int i = 0; i <= 32767; ++i) tooMany += "e       001\n";
  struct {
    const char* name;
    std::string list;
    void (*inject)();
    const char* message;
  } cases[] = {
      {"the disk is full", kList, [] { win::sys::FailNth(Call::Write, 1, ENOSPC, true); },
       "Unable to write output file\n"},
      {"the list cannot be read", kList, [] { win::sys::FailNth(Call::Read, 1, EIO); },
       "Unable to read input file\n"},
      {"the table cannot be flushed", kList, [] { win::sys::FailNth(Call::Fsync, 1, EIO); },
       "Unable to write output file\n"},
      {"more entities than the header counts", tooMany, [] {},
       "Too many entities: the table holds at most 32767\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(list_, c.list);
    WriteFile(table_, kOldTable);
    c.inject();
    EXPECT_EQ(RunCharmill(), 1);
    win::sys::Reset();
    EXPECT_EQ(messages_, c.message);
    EXPECT_EQ(ReadFile(table_), kOldTable);
    EXPECT_EQ(Files(), (std::set<std::string>{kListName, kTableName}));
  }
}

// For every kind of file call, fail the first, second, third ... call of a
// whole run until a run passes without the fault firing; with and without
// an earlier table. Whatever fails, the run reports it with status 1 and
// the table is exactly the old one (or still absent), or the run succeeds
// with the whole new table; nothing else is left in the directory.
TEST_F(CharmillRunTest, AnyFailedFileCallLeavesTheTableOldOrNew) {
  const std::set<std::string> failures = {
      "Unable to open input file\n", "Unable to open output file\n",
      "Unable to read input file\n", "Unable to write output file\n"};
  struct Kind {
    Call call;
    int error;
    bool sticky;
  } kinds[] = {
      {Call::Write, ENOSPC, true}, {Call::Write, EIO, false},   {Call::Read, EIO, false},
      {Call::Rename, EXDEV, false}, {Call::Fsync, EIO, false},  {Call::Open, EMFILE, false},
      {Call::Close, EIO, false},    {Call::Fstat, EIO, false},  {Call::Stat, EIO, false},
      {Call::Lstat, EIO, false},    {Call::Lseek, ESPIPE, false}, {Call::Fchmod, EPERM, false},
  };
  for (bool oldTable : {true, false}) {
    for (const Kind& kind : kinds) {
      bool completed = false;
      for (long nth = 1; nth <= 100 && !completed; ++nth) {
        SCOPED_TRACE(std::string(oldTable ? "old table, " : "no table, ") + "call kind " +
                     std::to_string(static_cast<int>(kind.call)) + ", call " +
                     std::to_string(nth));
        win::sys::Reset();
        fs::remove(table_);
        if (oldTable) WriteFile(table_, kOldTable);
        win::sys::FailNth(kind.call, nth, kind.error, kind.sticky);
        const int status = RunCharmill();
        completed = !win::sys::FaultFired();
        win::sys::Reset();

        std::set<std::string> files = Files();
        if (status == 0) {
          EXPECT_EQ(messages_, "");
          EXPECT_EQ(ReadFile(table_), kNewTable);
        } else {
          EXPECT_EQ(status, 1);
          // The usage text follows a list that cannot be opened.
          EXPECT_TRUE(failures.count(messages_.substr(0, messages_.find('\n') + 1)) == 1)
              << messages_;
          if (oldTable) {
            EXPECT_EQ(ReadFile(table_), kOldTable);
          } else {
            EXPECT_FALSE(fs::exists(table_));
            files.insert(kTableName);
          }
        }
        if (completed) {
          EXPECT_EQ(status, 0);
        }
        EXPECT_EQ(files, (std::set<std::string>{kListName, kTableName}));
      }
      EXPECT_TRUE(completed) << "a run kept failing on call kind "
                             << static_cast<int>(kind.call);
    }
  }
}

}  // namespace
}  // namespace charmill
