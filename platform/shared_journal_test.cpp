// Forked processes that share the journal of their own creates and deletes:
// their cached listings follow each other's files without reading the
// directory again, and still see what nobody in the run wrote down.
#include "platform/shared_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"
#include "platform/test_support.h"

namespace win {
namespace {

using testing::WriteFile;

class SharedJournalTest : public ::testing::Test {
 protected:
  SharedJournalTest() : ini_(dir_ / "win.ini") {}
  void SetUp() override {
    ASSERT_TRUE(journal::Start());
    names::FlushCache();
  }
  void TearDown() override {
    journal::End();
    names::FlushCache();
  }

  // A directory of documents whose time is long past, so that its first
  // listing is trusted, listed once by this process.
  std::string Documents(int count) {
    const std::string sub = dir_ / "docs";
    for (int i = 0; i < count; ++i) WriteFile(sub + "/Doc" + std::to_string(i) + ".ide", "");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
    EXPECT_EQ(ResolvePath((sub + "/DOC0.IDE").c_str()), sub + "/Doc0.ide");
    return sub;
  }

  // Runs body in a forked process and gives its exit status (0 when it
  // passed), at most ten seconds later.
  static int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    if (child < 0) return -1;
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) {
      if (waitpid(child, &status, WNOHANG) == child)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
      ::usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return 101;
  }

  static timespec DirectoryTime(const std::string& dir) {
    struct stat st {};
    ::stat(dir.c_str(), &st);
    return st.st_mtim;
  }

  testing::TempDir dir_;
  testing::ScopedWinIni ini_;
};

// Four workers each create ten reports beside forty documents in one
// directory and delete every other one again, then look up every report
// and a missing name in another case: none of them, nor their parent,
// reads the directory again, and each finds the others' files.
TEST_F(SharedJournalTest, SiblingsCreatesAndDeletesCostNoListing) {
  constexpr int Workers = 4, Each = 10;
  const std::string sub = Documents(40);
  int made[2], go[2];
  ASSERT_EQ(pipe(made), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t children[Workers];
  for (int w = 0; w < Workers; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] != 0) continue;
    ::close(made[0]);
    ::close(go[1]);
    const long readdirs = sys::CallCount(sys::Call::Readdir);
    int failed = 0;
    for (int k = 0; k < Each; ++k) {
      const std::string n = std::to_string(w * Each + k);
      const HFILE h = OpenFile((sub + "/Doc" + n + ".LNK").c_str(), OF_CREATE);
      if (h == HFILE_ERROR || _lclose(h) != 0) failed |= 4;
      if (OpenFile((sub + "/missing.IDE").c_str(), OF_EXIST) != HFILE_ERROR) failed |= 2;
      if (k % 2 == 0 && OpenFile((sub + "/doc" + n + ".lnk").c_str(), OF_DELETE) != 1) failed |= 4;
    }
    char byte = 'x';
    if (::write(made[1], &byte, 1) != 1) failed |= 4;
    if (::read(go[0], &byte, 1) != 0) failed |= 4;  // until every worker is done
    for (int i = 0; i < Workers * Each; ++i) {
      const std::string n = std::to_string(i);
      const std::string want = i % 2 == 0 ? sub + "/DOC" + n + ".lnk" : sub + "/Doc" + n + ".LNK";
      if (ResolvePath((sub + "/DOC" + n + ".lnk").c_str()) != want) failed |= 2;
    }
    if (sys::CallCount(sys::Call::Readdir) != readdirs) failed |= 1;
    _exit(failed);
  }
  ::close(made[1]);
  ::close(go[0]);
  char bytes[Workers];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::read(made[0], bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(go[1]);
  ::close(made[0]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a worker listed the directory again";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "a worker's look-up went wrong";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "a worker's create or delete failed";
  }
  const long readdirs = sys::CallCount(sys::Call::Readdir);
  EXPECT_EQ(ResolvePath((sub + "/doc39.LNK").c_str()), sub + "/Doc39.LNK");
  EXPECT_EQ(OpenFile((sub + "/doc38.LNK").c_str(), OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(sys::CallCount(sys::Call::Readdir), readdirs) << "the parent listed the directory again";
}

// A change nobody in the run wrote down, made between two written ones or
// after the last, is seen by a listing that is behind them: the times
// written do not join up, and the directory is read again. A listing that
// took the journal's changes on trust would miss each of these.
TEST_F(SharedJournalTest, AChangeNobodyWroteDownIsStillSeen) {
  struct Case {
    const char* what;
    bool between;  // else after the last written change
    std::function<void(const std::string& sub)> outsider;
    const char* lookUp;
    const char* found;
  };
  const Case cases[] = {
      {"a new file", true, [](const std::string& s) { WriteFile(s + "/Theirs.txt", ""); },
       "THEIRS.TXT", "Theirs.txt"},
      {"a new file", false, [](const std::string& s) { WriteFile(s + "/Theirs.txt", ""); },
       "theirs.TXT", "Theirs.txt"},
      {"a spelling first in order", false,
       [](const std::string& s) { WriteFile(s + "/FIRST.frm", ""); }, "first.frm", "FIRST.frm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.between ? " between two" : " after the last"));
    names::FlushCache();
    const std::string sub = Documents(5);
    auto ours = [&](const std::string& name) {
      EXPECT_EQ(InChild([&] {
                  const HFILE h = OpenFile((sub + "/" + name).c_str(), OF_CREATE);
                  return h != HFILE_ERROR && _lclose(h) == 0 ? 0 : 1;
                }),
                0);
      // The next change gets a time of its own.
      ::usleep(30000);
    };
    auto outsider = [&] {
      const timespec before = DirectoryTime(sub);
      c.outsider(sub);
      EXPECT_FALSE(names::SameTime(before, DirectoryTime(sub))) << "the change left no trace";
      ::usleep(30000);
    };
    ours("First.frm");
    if (c.between) outsider();
    ours("Second.frm");
    if (!c.between) outsider();
    bool exists = false;
    struct stat st;
    std::string path;
    ASSERT_TRUE(names::Resolve(sub + "/" + c.lookUp, &path, &st, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(path, sub + "/" + c.found);
    // The workers' own files are there too.
    EXPECT_EQ(ResolvePath((sub + "/SECOND.FRM").c_str()), sub + "/Second.frm");
    for (int i = 0; i < 5; ++i) ::unlink((sub + "/Doc" + std::to_string(i) + ".ide").c_str());
    for (const char* n : {"First.frm", "Second.frm", "Theirs.txt", "FIRST.frm"})
      ::unlink((sub + "/" + n).c_str());
  }
}

}  // namespace
}  // namespace win
