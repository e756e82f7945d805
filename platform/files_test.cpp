#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/names.h"
#include "platform/sys.h"
#include "platform/test_support.h"

namespace win {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : ini_(dir_ / "win.ini") {}

  // Reads everything a handle gives.
  static std::string Drain(HFILE h) {
    std::string s;
    char buf[64];
    long n;
    while ((n = _lread(h, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }

  testing::TempDir dir_;
  testing::ScopedWinIni ini_;
};

// ---- OpenFile modes ----

TEST_F(FilesTest, ReadWriteAndReadWriteModesOpenExistingFilesOnly) {
  const std::string f = dir_ / "a.txt";
  EXPECT_EQ(OpenFile(f.c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(OpenFile(f.c_str(), OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(OpenFile(f.c_str(), OF_READWRITE), HFILE_ERROR);
  EXPECT_FALSE(Exists(f)) << "only OF_CREATE may create";

  WriteFile(f, "hello world");
  HFILE h = OpenFile(f.c_str(), OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(Drain(h), "hello world");
  EXPECT_EQ(_lwrite(h, "x", 1), -1) << "read mode must not write";
  EXPECT_EQ(_lclose(h), 0);

  // OF_WRITE writes over the start without truncating.
  h = OpenFile(f.c_str(), OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "J", 1), 1);
  char c;
  EXPECT_EQ(_lread(h, &c, 1), -1) << "write mode must not read";
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(ReadFile(f), "Jello world");

  h = OpenFile(f.c_str(), OF_READWRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_llseek(h, 0, FILE_END), 11);
  EXPECT_EQ(_lwrite(h, "!", 1), 1);
  EXPECT_EQ(_llseek(h, 0, FILE_BEGIN), 0);
  EXPECT_EQ(Drain(h), "Jello world!");
  EXPECT_EQ(FileLength(h), 12);
  EXPECT_EQ(_lclose(h), 0);
}

TEST_F(FilesTest, CreateTruncatesAndOpensForWritingOrBoth) {
  struct Case {
    UINT mode;
    bool readable;
  };
  for (Case c : {Case{OF_CREATE, false}, Case{OF_CREATE | OF_WRITE, false},
                 Case{OF_CREATE | OF_READWRITE, true}}) {
    SCOPED_TRACE(c.mode);
    const std::string f = dir_ / "c.frm";
    WriteFile(f, "old contents that must go");
    HFILE h = OpenFile(f.c_str(), c.mode);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(FileLength(h), 0);
    EXPECT_EQ(_lwrite(h, "FRM3", 4), 4);
    EXPECT_EQ(_llseek(h, 0, FILE_BEGIN), 0);
    char buf[4];
    EXPECT_EQ(_lread(h, buf, 4), c.readable ? 4 : -1);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadFile(f), "FRM3");
    std::remove(f.c_str());
  }
  // And it creates what was missing.
  HFILE h = OpenFile((dir_ / "new.frm").c_str(), OF_CREATE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_TRUE(Exists(dir_ / "new.frm"));
}

TEST_F(FilesTest, ExistAndDeleteLeaveNoHandleOpen) {
  const std::string f = dir_ / "e.txt";
  mkdir((dir_ / "sub").c_str(), 0755);
  EXPECT_EQ(OpenFile(f.c_str(), OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(OpenFile((dir_ / "sub").c_str(), OF_EXIST), HFILE_ERROR) << "a directory is no file";
  EXPECT_EQ(OpenFile((dir_ / "sub").c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(OpenFile((dir_ / "sub").c_str(), OF_DELETE), HFILE_ERROR);

  WriteFile(f, "x");
  int before = open("/dev/null", O_RDONLY);  // the lowest free descriptor
  close(before);
  EXPECT_GE(OpenFile(f.c_str(), OF_EXIST), 0);
  EXPECT_GE(OpenFile((dir_ / "E.TXT").c_str(), OF_EXIST), 0);
  int after = open("/dev/null", O_RDONLY);
  close(after);
  EXPECT_EQ(before, after) << "OF_EXIST left a descriptor open";

  EXPECT_GE(OpenFile(f.c_str(), OF_DELETE), 0);
  EXPECT_FALSE(Exists(f));
  EXPECT_EQ(OpenFile(f.c_str(), OF_DELETE), HFILE_ERROR);
}

TEST_F(FilesTest, FifoDoesNotHangOpen) {
  const std::string f = dir_ / "pipe";
  ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);
  EXPECT_GE(OpenFile(f.c_str(), OF_EXIST), 0);
  HFILE h = OpenFile(f.c_str(), OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char c;
  EXPECT_EQ(_lread(h, &c, 1), 0) << "no writer: end of file, not a hang";
  EXPECT_EQ(fcntl(h, F_GETFL) & O_NONBLOCK, 0) << "the handle blocks again once open";
  EXPECT_EQ(_lclose(h), 0);

  // Reading, writing and creating handles alike; the access mode stays.
  // A device blocks again once open; on a regular file the flag changes no
  // read or write, and is left.
  WriteFile(dir_ / "f.txt", "f");
  const struct {
    UINT mode;
    int access;
  } modes[] = {{OF_READ, O_RDONLY},
               {OF_WRITE, O_WRONLY},
               {OF_READWRITE, O_RDWR},
               {OF_CREATE | OF_READWRITE, O_RDWR}};
  for (const std::string& name : {std::string("/dev/null"), std::string(dir_ / "F.TXT")}) {
    for (const auto& m : modes) {
      SCOPED_TRACE(name + " " + std::to_string(m.mode));
      h = OpenFile(name.c_str(), m.mode);
      ASSERT_NE(h, HFILE_ERROR);
      const int fl = fcntl(h, F_GETFL);
      if (name == "/dev/null") {
        EXPECT_EQ(fl & O_NONBLOCK, 0);
      }
      EXPECT_EQ(fl & O_ACCMODE, m.access);
      EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
      EXPECT_EQ(_lclose(h), 0);
    }
  }
}

TEST_F(FilesTest, NamesThatAreNoOrdinaryFileAreWrittenInPlaceAndNeverDeleted) {
  const std::string fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Without a reader, writing is refused at once, whatever the mode asks.
  for (UINT mode : {UINT{OF_WRITE}, UINT{OF_READWRITE}, UINT{OF_CREATE | OF_WRITE},
                    UINT{OF_WRITE | OF_APPEND}, UINT{OF_CREATE | OF_READWRITE}}) {
    errno = 0;
    EXPECT_EQ(OpenFile(fifo.c_str(), mode), HFILE_ERROR) << mode;
    EXPECT_EQ(errno, ENXIO) << mode;
  }
  EXPECT_EQ(OpenFile(fifo.c_str(), OF_DELETE), HFILE_ERROR);
  EXPECT_TRUE(Exists(fifo));

  // With a reader it is written, write-only, so it never reads itself.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  HFILE h = OpenFile(fifo.c_str(), OF_READWRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(fcntl(h, F_GETFL) & O_ACCMODE, O_WRONLY);
  FileIdentity id;
  ASSERT_EQ(GetFileIdentity(h, &id), 1);
  EXPECT_FALSE(id.regular);
  EXPECT_EQ(_lwrite(h, "ab", 2), 2);
  EXPECT_EQ(_lclose(h), 0);
  char got[2];
  EXPECT_EQ(read(reader, got, 2), 2);
  close(reader);
  EXPECT_EQ(DeleteFileIfSame(fifo.c_str(), id), 0);
  EXPECT_TRUE(Exists(fifo));
}

TEST_F(FilesTest, AppendsGoToTheEndWhateverElseWroteAndCreatingKeepsTheFile) {
  const std::string f = dir_ / "log.txt";
  WriteFile(f, "old\n");
  HFILE a = OpenFile(f.c_str(), OF_CREATE | OF_WRITE | OF_APPEND);
  HFILE b = OpenFile(f.c_str(), OF_WRITE | OF_APPEND);
  ASSERT_NE(a, HFILE_ERROR);
  ASSERT_NE(b, HFILE_ERROR);
  EXPECT_EQ(_lwrite(a, "a1\n", 3), 3);
  EXPECT_EQ(_lwrite(b, "b1\n", 3), 3);
  EXPECT_EQ(_lwrite(a, "a2\n", 3), 3);
  _lclose(a);
  _lclose(b);
  EXPECT_EQ(ReadFile(f), "old\na1\nb1\na2\n");
}

TEST_F(FilesTest, DeleteFileIfSameDeletesOnlyTheFileThatWasOpened) {
  const std::string f = dir_ / "r.lnk";
  WriteFile(f, "");
  HFILE h = OpenFile(f.c_str(), OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  FileIdentity id;
  ASSERT_EQ(GetFileIdentity(h, &id), 1);
  _lclose(h);
  EXPECT_TRUE(id.regular);

  // Another file put in its place since, or a link to it, is not deleted.
  const std::string moved = dir_ / "moved.lnk";
  ASSERT_EQ(rename(f.c_str(), moved.c_str()), 0);
  WriteFile(f, "someone else's");
  FlushNameCache();
  EXPECT_EQ(DeleteFileIfSame(f.c_str(), id), 0);
  EXPECT_EQ(ReadFile(f), "someone else's");
  ASSERT_EQ(unlink(f.c_str()), 0);
  ASSERT_EQ(symlink(moved.c_str(), f.c_str()), 0);
  FlushNameCache();
  EXPECT_EQ(DeleteFileIfSame(f.c_str(), id), 0);
  EXPECT_TRUE(Exists(moved));
  EXPECT_EQ(DeleteFileIfSame(moved.c_str(), id), 1);
  EXPECT_FALSE(Exists(moved));
}

TEST_F(FilesTest, CloseRefusesHandlesItDidNotOpen) {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_lclose(fd), HFILE_ERROR);
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the foreign descriptor must stay open";
  close(fd);
  EXPECT_EQ(_lclose(-1), HFILE_ERROR);

  WriteFile(dir_ / "x", "");
  HFILE h = OpenFile((dir_ / "x").c_str(), OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lclose(h), HFILE_ERROR);
}

// ---- transfers through sys::ops() ----

struct FaultScript {
  std::vector<ssize_t> results;  // per call: >0 the most to move, 0 end, -errno
  std::size_t calls = 0;
  std::vector<std::size_t> asked;
};
FaultScript script;

ssize_t ScriptedWrite(int fd, const void* buf, size_t count) {
  script.asked.push_back(count);
  ssize_t r = script.calls < script.results.size() ? script.results[script.calls] : 1 << 30;
  ++script.calls;
  if (r < 0) {
    errno = static_cast<int>(-r);
    return -1;
  }
  return ::write(fd, buf, count < static_cast<size_t>(r) ? count : static_cast<size_t>(r));
}

ssize_t ScriptedRead(int fd, void* buf, size_t count) {
  script.asked.push_back(count);
  ssize_t r = script.calls < script.results.size() ? script.results[script.calls] : 1 << 30;
  ++script.calls;
  if (r < 0) {
    errno = static_cast<int>(-r);
    return -1;
  }
  return ::read(fd, buf, count < static_cast<size_t>(r) ? count : static_cast<size_t>(r));
}

TEST_F(FilesTest, WriteRetriesInterruptsAndPartsAndReportsAShortWrite) {
  struct Case {
    const char* name;
    std::vector<ssize_t> results;
    long expected;  // what _lwrite of 10 bytes returns
    const char* onDisk;
  };
  const std::vector<Case> cases = {
      {"all at once", {}, 10, "0123456789"},
      {"pieces and EINTR", {3, -EINTR, 2, -EINTR, -EINTR, 5}, 10, "0123456789"},
      {"disk fills after 4 bytes", {4, -ENOSPC}, 4, "0123"},
      {"disk full at once", {-ENOSPC}, -1, ""},
      {"EINTR then I/O error", {-EINTR, -EIO}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = dir_ / "w.bin";
    HFILE h = OpenFile(f.c_str(), OF_CREATE);
    ASSERT_NE(h, HFILE_ERROR);
    script = FaultScript{c.results};
    sys::ops().write = &ScriptedWrite;
    long n = _lwrite(h, "0123456789", 10);
    sys::Reset();
    EXPECT_EQ(n, c.expected);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadFile(f), c.onDisk);
  }
}

TEST_F(FilesTest, ReadRetriesInterruptsAndPartsUntilCountOrEnd) {
  const std::string f = dir_ / "r.bin";
  WriteFile(f, "abcdefghij");
  struct Case {
    const char* name;
    std::vector<ssize_t> results;
    DWORD count;
    long expected;
  };
  const std::vector<Case> cases = {
      {"pieces and EINTR", {1, -EINTR, 4, 2}, 8, 8},
      {"end of file comes first", {3}, 20, 10},
      {"error after some bytes", {3, -EIO}, 8, 3},
      {"error at once", {-EIO}, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HFILE h = OpenFile(f.c_str(), OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[32] = {};
    script = FaultScript{c.results};
    sys::ops().read = &ScriptedRead;
    long n = _lread(h, buf, c.count);
    sys::Reset();
    EXPECT_EQ(n, c.expected);
    if (n > 0) {
      const std::size_t got = static_cast<std::size_t>(n);
      EXPECT_EQ(std::string(buf, got), std::string("abcdefghij").substr(0, got));
    }
    EXPECT_EQ(_lclose(h), 0);
  }
}

// ---- DOS date and time ----

class DosTimeTest : public FilesTest {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
    // Central European rules as a POSIX string: no time zone data needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

constexpr WORD Date(int y, int m, int d) { return static_cast<WORD>(((y - 1980) << 9) | (m << 5) | d); }
constexpr WORD Time(int h, int m, int s) { return static_cast<WORD>((h << 11) | (m << 5) | (s / 2)); }

TEST_F(DosTimeTest, WordsAreLocalTimeInTwoSecondSteps) {
  struct Case {
    long long unixTime;
    WORD date, time;
  };
  const Case cases[] = {
      {702556496, Date(1992, 4, 6), Time(12, 34, 56)},   // 10:34:56 UTC, summer time
      {702556497, Date(1992, 4, 6), Time(12, 34, 56)},   // odd second steps down
      {946681199, Date(1999, 12, 31), Time(23, 59, 58)},  // 22:59:59 UTC, winter time
      {315529200, Date(1980, 1, 1), Time(0, 0, 0)},       // the first DOS second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unixTime);
    WORD d = 0, t = 0;
    ToDosDateTime(c.unixTime, &d, &t);
    EXPECT_EQ(d, c.date);
    EXPECT_EQ(t, c.time);
    EXPECT_EQ(FromDosDateTime(c.date, c.time), c.unixTime & ~1LL);
  }
  WORD d = 0, t = 0;
  ToDosDateTime(0, &d, &t);  // 1970 has no DOS words: the earliest stands in
  EXPECT_EQ(d, Date(1980, 1, 1));
  EXPECT_EQ(t, 0);
}

TEST_F(DosTimeTest, SettingTheWordsSetsTheModificationTime) {
  const std::string f = dir_ / "stamp.ide";
  WriteFile(f, "<FILE>");
  HFILE h = OpenFile(f.c_str(), OF_READ);  // as SetTimeStamp does: read mode
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(SetFileDateTime(h, Date(2001, 2, 3), Time(4, 5, 6)), 1);
  WORD d = 0, t = 0;
  EXPECT_EQ(GetFileDateTime(h, &d, &t), 1);
  EXPECT_EQ(d, Date(2001, 2, 3));
  EXPECT_EQ(t, Time(4, 5, 6));
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, FromDosDateTime(Date(2001, 2, 3), Time(4, 5, 6)));

  // Words that name no moment are refused and change nothing.
  for (auto [bd, bt] : {std::pair{Date(2001, 13, 1), Time(1, 0, 0)},
                        std::pair{Date(2001, 2, 29), Time(1, 0, 0)},
                        std::pair{Date(2001, 2, 0), Time(1, 0, 0)},
                        std::pair{Date(2001, 2, 3), static_cast<WORD>(Time(24, 0, 0))},
                        std::pair{Date(2001, 2, 3), static_cast<WORD>(Time(1, 60, 0))}}) {
    EXPECT_EQ(SetFileDateTime(h, bd, bt), 0);
  }
  EXPECT_EQ(GetFileDateTime(h, &d, &t), 1);
  EXPECT_EQ(d, Date(2001, 2, 3));
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(GetFileDateTime(h, &d, &t), 0) << "closed handle";
}

// ---- attributes ----

TEST_F(FilesTest, ReadOnlyComesFromTheModeBitsOfTheCallersClass) {
  const std::string f = dir_ / "index.frm";
  WriteFile(f, "FRM3");
  EXPECT_EQ(GetFileAttributes((dir_ / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(dir_.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);

  // Owner class: root would be allowed to write a 0444 file, but the
  // file still says read-only.
  chmod(f.c_str(), 0644);
  EXPECT_EQ(GetFileAttributes(f.c_str()), 0u);
  chmod(f.c_str(), 0444);
  EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributes(f.c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);

  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  // Another owner and group: the "other" bits decide.
  ASSERT_EQ(chown(f.c_str(), 54321, 54321), 0);
  chmod(f.c_str(), 0664);
  EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_READONLY);
  chmod(f.c_str(), 0446);
  EXPECT_EQ(GetFileAttributes(f.c_str()), 0u);
  // Our group: the group bits decide.
  ASSERT_EQ(chown(f.c_str(), 54321, getegid()), 0);
  chmod(f.c_str(), 0466);
  EXPECT_EQ(GetFileAttributes(f.c_str()), 0u);
  chmod(f.c_str(), 0646);
  EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_READONLY);
}

// ---- names ----

TEST_F(FilesTest, ComponentsResolveIgnoringCaseExactFirst) {
  WriteFile(dir_ / "Docs/Intro.IDE", "exact");
  WriteFile(dir_ / "Docs/pic.PCX", "A");
  WriteFile(dir_ / "Docs/PIC.pcx", "B");
  const std::string d = dir_.path();
  struct Case {
    std::string name, resolved;
  };
  const Case cases[] = {
      {d + "/Docs/Intro.IDE", d + "/Docs/Intro.IDE"},
      {d + "/DOCS/intro.ide", d + "/Docs/Intro.IDE"},
      {d + "\\docs\\INTRO.Ide", d + "/Docs/Intro.IDE"},
      {d + "//docs///intro.ide", d + "/Docs/Intro.IDE"},
      {d + "/docs/pic.PCX", d + "/Docs/pic.PCX"},  // exact beats the other spelling
      {d + "/docs/PIC.pcx", d + "/Docs/PIC.pcx"},
      {d + "/docs/Pic.Pcx", d + "/Docs/PIC.pcx"},  // several match: first in byte order
      {d + "/docs/New.Txt", d + "/Docs/New.Txt"},  // missing: kept as given
      {d + "/NoDir/Intro.IDE", d + "/NoDir/Intro.IDE"},
      {d + "/docs/", d + "/Docs/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.name.c_str()), c.resolved) << c.name;

  // Relative names stay relative.
  ASSERT_EQ(ChangeDirectory(d.c_str()), 0);
  EXPECT_EQ(ResolvePath("docs\\intro.ide"), "Docs/Intro.IDE");
  EXPECT_EQ(ResolvePath("./DOCS/../docs/intro.ide"), "./Docs/../Docs/Intro.IDE");

  // Opening goes through the same resolution; a new file keeps its spelling.
  HFILE h = OpenFile("DOCS\\INTRO.IDE", OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[8];
  EXPECT_EQ(_lread(h, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "exact");
  EXPECT_EQ(_lclose(h), 0);
  h = OpenFile("docs\\Report.LNK", OF_CREATE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_TRUE(Exists(d + "/Docs/Report.LNK"));
  EXPECT_GE(OpenFile("docs/report.lnk", OF_EXIST), 0);
}

TEST_F(FilesTest, AMissingNameCostsNoRescanUntilTheDirectoryChanges) {
  const std::string sub = dir_ / "sub";
  WriteFile(sub + "/Keep.txt", "");
  // A directory changed in the last seconds is listed again each time (a
  // change in the same timestamp tick would go unseen), so age it.
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);

  names::FlushCache();
  const unsigned long start = names::CacheStats().listings;
  EXPECT_EQ(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(names::CacheStats().listings, start + 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), HFILE_ERROR);
    EXPECT_GE(OpenFile((sub + "/KEEP.TXT").c_str(), OF_EXIST), 0);
  }
  EXPECT_EQ(names::CacheStats().listings, start + 1) << "the cached listing was not used";

  // A new entry changes the directory's time: the listing is taken again.
  WriteFile(sub + "/Missing.IDE", "");
  EXPECT_GE(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), 0);
  EXPECT_EQ(ResolvePath((sub + "/MISSING.ide").c_str()), sub + "/Missing.IDE");
}

// Twice: with fresh directories, whose listings are read for each look-up,
// and with settled ones, whose cached listings answer.
TEST_F(FilesTest, ResolveTellsWhetherThePathItGivesExists) {
  WriteFile(dir_ / "Docs/Intro.IDE", "exact");
  WriteFile(dir_ / "Docs/Sub/Deep.txt", "deep");
  WriteFile(dir_ / "Docs/pic.PCX", "A");
  WriteFile(dir_ / "Docs/PIC.pcx", "B");
  WriteFile(dir_ / "Docs/LINK", "a file where a link is spelt otherwise");
  ASSERT_EQ(symlink("nowhere", (dir_ / "Docs/Dangling").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir_ / "Docs/link").c_str()), 0);
  const std::string d = dir_.path();
  struct Case {
    std::string name, resolved;
    bool found;
    std::string file;  // the file whose status comes back, when found
  };
  const Case cases[] = {
      {d + "/Docs/Intro.IDE", d + "/Docs/Intro.IDE", true, "Docs/Intro.IDE"},
      {d + "/docs/INTRO.ide", d + "/Docs/Intro.IDE", true, "Docs/Intro.IDE"},
      {d + "/DOCS/Intro.IDE", d + "/Docs/Intro.IDE", true, "Docs/Intro.IDE"},
      {d + "/DOCS/SUB/DEEP.TXT", d + "/Docs/Sub/Deep.txt", true, "Docs/Sub/Deep.txt"},
      {d + "/docs/Sub/Deep.txt", d + "/Docs/Sub/Deep.txt", true, "Docs/Sub/Deep.txt"},
      {d + "/docs/sub/", d + "/Docs/Sub/", true, "Docs/Sub"},
      {d + "/docs/./sub/../intro.ide", d + "/Docs/./Sub/../Intro.IDE", true, "Docs/Intro.IDE"},
      {d + "/DOCS/pic.PCX", d + "/Docs/pic.PCX", true, "Docs/pic.PCX"},  // exact, not the first
      {d + "/DOCS/PIC.pcx", d + "/Docs/PIC.pcx", true, "Docs/PIC.pcx"},
      {d + "/DOCS/Pic.Pcx", d + "/Docs/PIC.pcx", true, "Docs/PIC.pcx"},  // first in byte order
      {d + "/Docs/link", d + "/Docs/LINK", true, "Docs/LINK"},  // a dangling link is no entry
      {d + "/Docs/Intro.IDE/", d + "/Docs/Intro.IDE/", false, ""},
      {d + "/docs/intro.ide/x", d + "/Docs/Intro.IDE/x", false, ""},
      {d + "/docs/New.Txt", d + "/Docs/New.Txt", false, ""},
      {d + "/DOCS/NoSub/Deep.txt", d + "/Docs/NoSub/Deep.txt", false, ""},
      {d + "/NoDir/Intro.IDE", d + "/NoDir/Intro.IDE", false, ""},
      {d + "/docs/dangling", d + "/Docs/Dangling", false, ""},
  };
  for (const bool settled : {false, true}) {
    if (settled) {
      const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
      for (const char* sub : {"", "/Docs", "/Docs/Sub"}) {
        ASSERT_EQ(utimensat(AT_FDCWD, (d + sub).c_str(), old, 0), 0);
      }
    }
    for (const Case& c : cases) {
      const std::string what = c.name + (settled ? " (settled)" : " (fresh)");
      std::string out;
      struct stat st;
      bool found = !c.found;
      ASSERT_TRUE(names::Resolve(c.name, &out, &st, &found)) << what;
      EXPECT_EQ(out, c.resolved) << what;
      EXPECT_EQ(found, c.found) << what;
      if (c.found && found) {
        struct stat real;
        ASSERT_EQ(::stat((dir_ / c.file).c_str(), &real), 0);
        EXPECT_EQ(st.st_ino, real.st_ino) << what << ": the status of another entry";
      }
      // The other entry points agree with it.
      EXPECT_EQ(ResolvePath(c.name.c_str()), c.resolved) << what;
      const bool file = c.found && c.name.back() != '/';
      EXPECT_EQ(OpenFile(c.name.c_str(), OF_EXIST) != HFILE_ERROR, file) << what;
      EXPECT_EQ(GetFileAttributes(c.name.c_str()) != INVALID_FILE_ATTRIBUTES, c.found) << what;
      HFILE h = OpenFile(c.name.c_str(), OF_READ);
      EXPECT_EQ(h != HFILE_ERROR, file) << what;
      if (h != HFILE_ERROR) {
        EXPECT_EQ(_lclose(h), 0);
      }
    }
  }
}

// The rule that keeps a listing from being trusted too early. Stamps below
// the millisecond are fine ones; all others may be whole or double seconds.
TEST(StampMayRepeat, TrustsATimeOnceItsStepIsOver) {
  const timespec now{1700000000, 500000000};
  struct Case {
    timespec stamp;
    bool mayRepeat;
  };
  const Case cases[] = {
      {{1700000000, 450000001}, true},   // fine, 50 ms ago
      {{1700000000, 350000001}, false},  // fine, 150 ms ago
      {{1699999999, 900000001}, false},  // fine, across a second
      {{1700000001, 1}, true},           // fine, ahead of the clock
      {{1700000000, 0}, true},           // whole second, half a second ago
      {{1699999999, 0}, true},           // 1.5 s ago: FAT may still be in that step
      {{1699999998, 0}, false},          // 2.5 s ago
      {{1700000000, 490000000}, true},   // 10 ms steps (exFAT) count as coarse
      {{1699999999, 490000000}, true},
      {{1699999998, 490000000}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names::StampMayRepeat(c.stamp, now), c.mayRepeat)
        << c.stamp.tv_sec << "." << c.stamp.tv_nsec;
  }
}

// A listing taken while the directory's time could still repeat is used
// for that look-up only; once its step is over, misses cost no listing.
TEST_F(FilesTest, AFreshListingIsTakenAgainUntilTheDirectoryTimeIsSettled) {
  const std::string sub = dir_ / "sub";
  WriteFile(sub + "/Keep.txt", "");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct Case {
    const char* what;
    timespec mtime;
    unsigned long listings;  // for three misses
  };
  const Case cases[] = {
      {"fine stamp, 1 s old", {now.tv_sec - 1, 123456789}, 1},
      {"fine stamp, just now", {now.tv_sec, now.tv_nsec}, 3},
      {"whole second, 1 s old", {now.tv_sec - 1, 0}, 3},
      {"whole second, 3 s old", {now.tv_sec - 3, 0}, 1},
  };
  for (const Case& c : cases) {
    const timespec times[2] = {c.mtime, c.mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(::stat(sub.c_str(), &st), 0);
    if (st.st_mtim.tv_nsec != c.mtime.tv_nsec) GTEST_SKIP() << "no fine stamps here";
    names::FlushCache();
    const unsigned long start = names::CacheStats().listings;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), HFILE_ERROR) << c.what;
    }
    EXPECT_EQ(names::CacheStats().listings - start, c.listings) << c.what;
    EXPECT_GE(OpenFile((sub + "/KEEP.TXT").c_str(), OF_EXIST), 0) << c.what;
  }
}

// Listings belong to directories, not to the names that lead there: a
// relative name from another current directory uses the same one, and a
// directory moved into a listed one's place is listed for itself.
TEST_F(FilesTest, AListingBelongsToTheDirectoryWhateverTheNameLeadingThere) {
  const std::string a = dir_ / "a";
  WriteFile(a + "/One.txt", "");
  WriteFile(dir_ / "b/Two.txt", "");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "b").c_str(), old, 0), 0);

  names::FlushCache();
  const unsigned long start = names::CacheStats().listings;
  ASSERT_EQ(ChangeDirectory(a.c_str()), 0);
  EXPECT_EQ(ResolvePath("ONE.TXT"), "One.txt");
  EXPECT_EQ(OpenFile("missing", OF_EXIST), HFILE_ERROR);
  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  EXPECT_EQ(ResolvePath("a/one.txt"), "a/One.txt");
  EXPECT_EQ(OpenFile("a/missing", OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(names::CacheStats().listings, start + 1);

  // b takes a's place with the same time: only its identity tells them apart.
  ASSERT_EQ(rename(a.c_str(), (dir_ / "gone").c_str()), 0);
  ASSERT_EQ(rename((dir_ / "b").c_str(), a.c_str()), 0);
  EXPECT_EQ(ResolvePath("a/TWO.txt"), "a/Two.txt");
  EXPECT_EQ(ResolvePath("a/ONE.txt"), "a/ONE.txt");
  EXPECT_EQ(OpenFile("a/one.txt", OF_EXIST), HFILE_ERROR);
}

// ---- drives and directories ----

TEST_F(FilesTest, DriveLettersMapThroughWinIni) {
  const std::string c = dir_ / "c";
  const std::string dd = dir_ / "c/Docs";
  WriteFile(dd + "/A.IDE", "a");
  WriteFile(dir_ / "win.ini", "[Drives]\r\nc = " + c + "\r\nd=" + dd + "\r\n");

  EXPECT_EQ(ResolvePath("C:\\DOCS\\a.ide"), dd + "/A.IDE");
  EXPECT_EQ(ResolvePath("c:/docs/a.ide"), dd + "/A.IDE");
  EXPECT_EQ(ResolvePath("D:\\a.ide"), dd + "/A.IDE");
  EXPECT_EQ(ResolvePath("Q:\\a.ide"), "") << "an unmapped letter is no drive";
  EXPECT_EQ(OpenFile("Q:\\a.ide", OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(OpenFile("Q:\\a.ide", OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(GetFileAttributes("Q:\\a.ide"), INVALID_FILE_ATTRIBUTES);
  EXPECT_GE(OpenFile("C:\\Docs\\A.IDE", OF_EXIST), 0);

  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  EXPECT_EQ(GetCurrentDrive(), 0) << "the temp dir lies under no drive";
  EXPECT_NE(SetCurrentDrive(17), 0);
  EXPECT_NE(SetCurrentDrive(0), 0);
  EXPECT_NE(SetCurrentDrive(27), 0);
  EXPECT_EQ(CurrentDirectory(), dir_.path());

  ASSERT_EQ(SetCurrentDrive(3), 0);
  EXPECT_EQ(GetCurrentDrive(), 'C');
  EXPECT_EQ(CurrentDirectory(), c);
  EXPECT_EQ(ResolvePath("c:docs\\a.ide"), "Docs/A.IDE") << "drive-relative: the current directory";

  ASSERT_EQ(ChangeDirectory("C:\\DOCS"), 0);
  EXPECT_EQ(CurrentDirectory(), dd);
  EXPECT_EQ(GetCurrentDrive(), 'D') << "the most specific mapping holds it";
  EXPECT_NE(ChangeDirectory("C:\\nowhere"), 0);
  EXPECT_NE(ChangeDirectory("Q:\\"), 0);
  EXPECT_EQ(CurrentDirectory(), dd) << "a failed change leaves the directory";

  // A new WIN.INI is seen without being told.
  WriteFile(dir_ / "win.ini", "[drives]\nE=" + c + "\n");
  EXPECT_EQ(ResolvePath("C:\\x"), "");
  EXPECT_EQ(ResolvePath("e:\\docs\\A.ide"), dd + "/A.IDE");
  EXPECT_EQ(GetCurrentDrive(), 'E');
}

TEST_F(FilesTest, FullPathJoinsTheCurrentDirectoryAndFoldsDots) {
  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  const std::string d = dir_.path();
  const std::string parent = d.substr(0, d.find_last_of('/'));
  struct Case {
    const char* name;
    std::string full;
  };
  const Case cases[] = {
      {"a.ide", d + "/a.ide"},
      {"docs/./b.ide", d + "/docs/b.ide"},
      {"docs\\b.ide", d + "/docs/b.ide"},
      {"../x.lst", parent + "/x.lst"},
      {"/srv//dos/./c/../d/e.ide", "/srv/dos/d/e.ide"},
      {"/..", "/"},
      {"C:\\DOCS\\A.IDE", "C:\\DOCS\\A.IDE"},
  };
  for (const Case& c : cases) EXPECT_EQ(FullPath(c.name), c.full) << c.name;
}

// The program's own create patches the cached listing instead of making the
// next look-up list the directory again; what someone else did meanwhile
// is not hidden for longer than the patched listing is trusted.
TEST_F(FilesTest, AFileTheProgramCreatesIsAddedToTheCachedListing) {
  const std::string sub = dir_ / "sub";
  WriteFile(sub + "/Keep.txt", "");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  auto create = [&](const std::string& name) {
    const int fd = ::open((sub + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  };
  auto ours = [&](const std::string& name) {
    const names::CreateMark mark = names::BeforeCreate(sub + "/" + name);
    create(name);
    names::NoteCreated(sub + "/" + name, mark);
  };
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
  names::FlushCache();
  EXPECT_EQ(ResolvePath((sub + "/KEEP.TXT").c_str()), sub + "/Keep.txt");
  const unsigned long start = names::CacheStats().listings;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "New" + std::to_string(i) + ".frm";
    ours(name);
    EXPECT_EQ(ResolvePath((sub + "/new" + std::to_string(i) + ".FRM").c_str()), sub + "/" + name);
    EXPECT_EQ(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), HFILE_ERROR);
  }
  EXPECT_EQ(names::CacheStats().listings, start) << "a create of our own re-listed the directory";

  // A listing already out of date at the mark (someone else's file came
  // first) is not patched: the next look-up lists the directory again.
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
  names::FlushCache();
  EXPECT_EQ(ResolvePath((sub + "/keep.txt").c_str()), sub + "/Keep.txt");
  create("Theirs.txt");
  ours("Mine.frm");
  EXPECT_EQ(ResolvePath((sub + "/THEIRS.TXT").c_str()), sub + "/Theirs.txt");

  // Theirs at the same moment as ours is found once the patched listing's
  // trust has run out.
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
  names::FlushCache();
  EXPECT_EQ(ResolvePath((sub + "/keep.txt").c_str()), sub + "/Keep.txt");
  const names::CreateMark mark = names::BeforeCreate(sub + "/Later.frm");
  create("Later.frm");
  create("Alongside.txt");
  names::NoteCreated(sub + "/Later.frm", mark);
  ::usleep(static_cast<useconds_t>(names::PatchedListingTrustNs / 1000 + 100000));
  EXPECT_EQ(ResolvePath((sub + "/ALONGSIDE.TXT").c_str()), sub + "/Alongside.txt");
}

// A report created beside each document of a large directory, and one
// deleted again as error-free, are told to the cached listing as the
// program's own changes: the names are found (and the deleted one missed)
// in any case without the directory being listed again.
TEST_F(FilesTest, FilesOpenFileCreatesOrDeletesPatchTheCachedListing) {
  const std::string sub = dir_ / "docs";
  for (int i = 0; i < 50; ++i) WriteFile(sub + "/Doc" + std::to_string(i) + ".ide", "");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), old, 0), 0);
  names::FlushCache();
  EXPECT_EQ(ResolvePath((sub + "/DOC0.IDE").c_str()), sub + "/Doc0.ide");
  const long readdirs = sys::CallCount(sys::Call::Readdir);
  const unsigned long listings = names::CacheStats().listings;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    const HFILE h = OpenFile((sub + "/Doc" + n + ".LNK").c_str(), OF_CREATE);
    ASSERT_NE(h, HFILE_ERROR) << n;
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ResolvePath((sub + "/doc" + n + ".lnk").c_str()), sub + "/Doc" + n + ".LNK");
    EXPECT_EQ(OpenFile((sub + "/missing.ide").c_str(), OF_EXIST), HFILE_ERROR);
    if (i % 2 == 0) {
      EXPECT_EQ(OpenFile((sub + "/DOC" + n + ".lnk").c_str(), OF_DELETE), 1) << n;
      EXPECT_FALSE(Exists(sub + "/Doc" + n + ".LNK"));
      EXPECT_EQ(OpenFile((sub + "/doc" + n + ".LNK").c_str(), OF_EXIST), HFILE_ERROR) << n;
    }
  }
  EXPECT_EQ(sys::CallCount(sys::Call::Readdir), readdirs) << "a create or delete of our own re-listed";
  EXPECT_EQ(names::CacheStats().listings, listings);
  // The listing still holds the rest, in any case.
  EXPECT_EQ(ResolvePath((sub + "/DOC7.LNK").c_str()), sub + "/Doc7.LNK");
  EXPECT_EQ(ResolvePath((sub + "/doc49.IDE").c_str()), sub + "/Doc49.ide");
}


// A file's identity changes with every change a cache must see, even one
// that puts the size and the modification time back, and only the change
// time decides whether a later change could still leave it as seen: a
// modification time set far ahead or back does not.
TEST_F(FilesTest, AnIdentityShowsEveryChangeAndItsChangeTimeDecidesWhenItMayRepeat) {
  const std::string f = dir_ / "seen.txt";
  WriteFile(f, "first");
  const auto identity = [](const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return IdentityOf(st);
  };
  const FileIdentity seen = identity(f);
  EXPECT_TRUE(seen.regular);
  EXPECT_EQ(seen.size, 5);
  EXPECT_TRUE(identity(f) == seen);

  struct Change {
    const char* what;
    std::function<void()> make;
    bool sameFile;
  };
  const timespec back[2] = {seen.modified, seen.modified};
  const Change changes[] = {
      {"rewritten, size and time put back",
       [&] {
         WriteFile(f, "other");
         ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), back, 0), 0);
       },
       true},
      {"mode changed", [&] { ASSERT_EQ(chmod(f.c_str(), 0600), 0); }, true},
      {"replaced by another file",
       [&] {
         WriteFile(f + ".new", "other");
         ASSERT_EQ(rename((f + ".new").c_str(), f.c_str()), 0);
         ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), back, 0), 0);
       },
       false},
  };
  for (const Change& c : changes) {
    const FileIdentity before = identity(f);
    // The change time must be able to move on between the two looks.
    ::usleep(20000);
    c.make();
    const FileIdentity after = identity(f);
    EXPECT_FALSE(after == before) << c.what;
    EXPECT_EQ(after.SameFile(before), c.sameFile) << c.what;
  }

  struct Case {
    const char* what;
    timespec modified;       // set on the file
    long long seenAfterNs;  // seenAt, counted from the change time
    bool mayRepeat;
  };
  const Case cases[] = {
      {"just changed", seen.modified, 0, true},
      {"seen three seconds after the change", seen.modified, 3000000000LL, false},
      {"modification time a day ahead", {seen.modified.tv_sec + 86400, 0}, 3000000000LL, false},
      {"modification time long past", {1000000000, 0}, 0, true},
  };
  for (const Case& c : cases) {
    const timespec times[2] = {c.modified, c.modified};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    const FileIdentity now = identity(f);
    const long long at = static_cast<long long>(now.changed.tv_sec) * 1000000000LL +
                         now.changed.tv_nsec + c.seenAfterNs;
    const timespec seenAt{static_cast<time_t>(at / 1000000000LL),
                          static_cast<long>(at % 1000000000LL)};
    EXPECT_EQ(now.MayRepeat(seenAt), c.mayRepeat) << c.what;
  }
}

// Held bytes, in the test's own words: what a writer holds back for a file.
struct Held {
  static inline HFILE file = HFILE_ERROR;
  static inline std::string bytes;
  static inline int flushes = 0;
  static void Flush() {
    ++flushes;
    ReleaseHeldWrites(file);
    _lwrite(file, bytes.data(), static_cast<DWORD>(bytes.size()));
    bytes.clear();
  }
  static void Hold(HFILE f, const std::string& more) {
    file = f;
    bytes += more;
    HoldWrites(f, Flush);
  }
};

// What is held for a file is written before anyone could see the file: when
// it is opened again (before a create empties it), when it is closed, and
// when asked; never twice, and not for another file. A child forked while
// bytes are held leaves them to its parent.
TEST_F(FilesTest, HeldWritesGoOutBeforeTheFileCanBeSeen) {
  const std::string path = dir_ / "report.lnk";
  const std::string other = dir_ / "other.txt";
  WriteFile(other, "other");
  Held::flushes = 0;
  HFILE f = OpenFile(path.c_str(), OF_CREATE | OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);

  Held::Hold(f, "one\r\n");
  HFILE o = OpenFile(other.c_str(), OF_READ);  // another file: nothing goes
  EXPECT_EQ(Held::flushes, 0);
  _lclose(o);
  HFILE r = OpenFile(path.c_str(), OF_READ);  // the file itself: it goes first
  EXPECT_EQ(Held::flushes, 1);
  EXPECT_EQ(Drain(r), "one\r\n");
  _lclose(r);

  Held::Hold(f, "two\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FlushHeldWrites();
    _exit(Held::flushes == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child wrote its parent's bytes";
  EXPECT_EQ(ReadFile(path), "one\r\n");
  FlushHeldWrites();
  FlushHeldWrites();  // nothing held any longer
  EXPECT_EQ(Held::flushes, 2);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\n");

  Held::Hold(f, "three\r\n");
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(Held::flushes, 3);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\nthree\r\n");

  // A create of the held file empties it only once the bytes are out.
  f = OpenFile(path.c_str(), OF_WRITE | OF_APPEND);
  ASSERT_NE(f, HFILE_ERROR);
  Held::Hold(f, "four\r\n");
  HFILE again = OpenFile(path.c_str(), OF_CREATE | OF_WRITE);
  ASSERT_NE(again, HFILE_ERROR);
  EXPECT_EQ(Held::flushes, 4);
  EXPECT_EQ(ReadFile(path), "");
  _lclose(again);
  _lclose(f);
  EXPECT_EQ(Held::flushes, 4);
}

}  // namespace
}  // namespace win
