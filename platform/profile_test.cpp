#include "platform/profile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys.h"
#include "platform/test_support.h"

namespace win {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

// A WIN.INI as a Windows machine would have it: CR LF, comments, blank
// lines, spacing around '=', quoted values, and a duplicate section.
const char* const RealisticIni =
    "; WIN.INI of the test machine\r\n"
    "[windows]\r\n"
    "load=\r\n"
    "run=\r\n"
    "Beep=yes\r\n"
    "\r\n"
    "[Desktop]\r\n"
    "Pattern=(None)\r\n"
    "Wallpaper = \"leaves.bmp\"  \r\n"
    "\r\n"
    "; the product's settings\r\n"
    "[ZUVA]\r\n"
    "ApplDir = C:/ZUVA\r\n"
    "DOCS=C:/ZUVA/docs\r\n"
    "  Pics\t=  'D:/pictures'\r\n"
    "applDIR=shadowed\r\n"
    "\r\n"
    "[fonts]\r\n"
    "Arial (TrueType)=ARIAL.FOT\r\n"
    "\r\n"
    "[zuva]\r\n"
    "Extra=from the duplicate section\r\n";

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() : path_(dir_ / "win.ini"), ini_(path_) {}

  std::string Get(const char* section, const char* key, const char* def = "(default)") {
    char buf[512];
    int n = GetProfileString(section, key, def, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
  }

  // Every file in the directory of WIN.INI: nothing may be left behind.
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.path().c_str());
    while (const dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.push_back(e->d_name);
      }
    }
    closedir(d);
    return names;
  }

  testing::TempDir dir_;
  std::string path_;
  testing::ScopedWinIni ini_;
};

TEST_F(ProfileTest, PathComesFromWininiThenXdgThenHome) {
  EXPECT_EQ(ProfilePath(), path_);
  std::string saved = path_;
  unsetenv("WININI");
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string oldXdg = xdg ? xdg : "", oldHome = home ? home : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(ProfilePath(), "/cfg/zuva/win.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ProfilePath(), "/home/u/.config/zuva/win.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ProfilePath(), "/home/u/.config/zuva/win.ini");
  if (xdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
  if (home) setenv("HOME", oldHome.c_str(), 1);
  setenv("WININI", saved.c_str(), 1);
}

TEST_F(ProfileTest, ValuesMatchIgnoringCaseTrimmedAndUnquoted) {
  WriteFile(path_, RealisticIni);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"ZUVA", "ApplDir", "C:/ZUVA"},
      {"zuva", "appldir", "C:/ZUVA"},  // the first of duplicate keys counts
      {" Zuva ", " DOCS ", "C:/ZUVA/docs"},
      {"ZUVA", "pics", "D:/pictures"},
      {"desktop", "WALLPAPER", "leaves.bmp"},
      {"windows", "load", ""},
      {"fonts", "Arial (TrueType)", "ARIAL.FOT"},
      {"ZUVA", "Extra", "(default)"},  // only the first [ZUVA] counts
      {"ZUVA", "Missing", "(default)"},
      {"NoSuchSection", "ApplDir", "(default)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
  EXPECT_EQ(Get("ZUVA", "Missing", nullptr), "");

  // A value is cut to the buffer, NUL-terminated, and the count says so.
  char small[5];
  EXPECT_EQ(GetProfileString("ZUVA", "DOCS", "", small, sizeof small), 4);
  EXPECT_STREQ(small, "C:/Z");
  EXPECT_EQ(GetProfileString("ZUVA", "DOCS", "", small, 1), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(ProfileTest, KeyListsEndInTwoNulsAndAreCutToTheBuffer) {
  WriteFile(path_, "[S]\nab=1\ncde=2\nAB=3\nf=4\n[Empty]\n; nothing\n");
  // The first of duplicate keys counts: AB is ab.
  const std::string full("ab\0cde\0f\0\0", 10);
  struct Case {
    int size;
    int count;
    std::string bytes;  // the first min(size, full) bytes of the buffer
  };
  const Case cases[] = {
      {64, 9, full},
      {10, 9, full},                           // exactly fits
      {9, 7, std::string("ab\0cde\0\0\0", 9)},  // cut: still two NULs, count size - 2
      {6, 4, std::string("ab\0c\0\0", 6)},
      {3, 1, std::string("a\0\0", 3)},
      {2, 0, std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> buf(static_cast<std::size_t>(c.size), 'x');
    EXPECT_EQ(GetProfileString("s", nullptr, "ignored", buf.data(), c.size), c.count);
    std::size_t n = std::min(buf.size(), c.bytes.size());
    EXPECT_EQ(std::string(buf.data(), n), c.bytes.substr(0, n));
  }
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(GetProfileString("Empty", nullptr, "", buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');
  EXPECT_EQ(GetProfileString("Missing", nullptr, "", buf, sizeof buf), 0);

  EXPECT_EQ(ProfileSectionKeys("S"), full);
  EXPECT_EQ(ProfileSectionKeys("Empty"), "");
  EXPECT_EQ(ProfileSectionKeys("Missing"), "");

  char names[64];
  EXPECT_EQ(GetProfileString(nullptr, nullptr, "", names, sizeof names), 8);
  EXPECT_EQ(std::string(names, 9), std::string("S\0Empty\0\0", 9));
}

TEST_F(ProfileTest, AMissingFileReadsAsEmptyAndIsCreatedWithItsDirectory) {
  const std::string deep = dir_ / "a/b/win.ini";
  setenv("WININI", deep.c_str(), 1);
  EXPECT_EQ(Get("ZUVA", "ApplDir", "C:/ZUVA"), "C:/ZUVA");
  EXPECT_EQ(ProfileSectionKeys("ZUVA"), "");
  EXPECT_TRUE(WriteProfileString("ZUVA", "ApplDir", nullptr)) << "removing nothing succeeds";
  EXPECT_FALSE(Exists(deep)) << "and writes nothing";
  ASSERT_TRUE(WriteProfileString("ZUVA", "ApplDir", "D:/PROD"));
  EXPECT_EQ(ReadFile(deep), "[ZUVA]\nApplDir=D:/PROD\n");
  EXPECT_EQ(Get("zuva", "APPLDIR"), "D:/PROD");
}

// Each write changes only its own lines; every other byte stays.
TEST_F(ProfileTest, WritesKeepEveryOtherLineAndTheLineEndStyle) {
  WriteFile(path_, RealisticIni);
  std::string expected = RealisticIni;
  auto replace = [&expected](const std::string& from, const std::string& to) {
    std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };

  ASSERT_TRUE(WriteProfileString("zuva", "APPLDIR", "D:/PROD"));
  replace("ApplDir = C:/ZUVA\r\n", "ApplDir = D:/PROD\r\n");
  EXPECT_EQ(ReadFile(path_), expected);

  ASSERT_TRUE(WriteProfileString("ZUVA", "NewKey", "new value"));
  replace("applDIR=shadowed\r\n", "applDIR=shadowed\r\nNewKey=new value\r\n");
  EXPECT_EQ(ReadFile(path_), expected);

  ASSERT_TRUE(WriteProfileString("Drives", "C", "/srv/dos/c"));
  expected += "\r\n[Drives]\r\nC=/srv/dos/c\r\n";
  EXPECT_EQ(ReadFile(path_), expected);

  ASSERT_TRUE(WriteProfileString("ZUVA", "docs", nullptr));
  replace("DOCS=C:/ZUVA/docs\r\n", "");
  EXPECT_EQ(ReadFile(path_), expected);

  // The whole section goes, duplicates included; its comments stay.
  WriteFile(path_, "[a]\nx=1\n[KOLBRIN]\n; old maker\nApplDir=D:/X\nstray line\n\n[b]\ny=2\n"
                   "[kolbrin]\nz=3\n");
  ASSERT_TRUE(WriteProfileString("Kolbrin", nullptr, nullptr));
  EXPECT_EQ(ReadFile(path_), "[a]\nx=1\n; old maker\n\n[b]\ny=2\n");
  EXPECT_EQ(ProfileSectionKeys("KOLBRIN"), "");

  // Writing what is already there leaves the file alone.
  struct stat before, after;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(WriteProfileString("A", "X", "1"));
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // A last line without a line end gets one before a new line follows it.
  WriteFile(path_, "[a]\r\nx=1");
  ASSERT_TRUE(WriteProfileString("a", "y", "2"));
  EXPECT_EQ(ReadFile(path_), "[a]\r\nx=1\r\ny=2\r\n");
}

TEST_F(ProfileTest, ValuesReadBackAsWritten) {
  const char* values[] = {"plain", "", "  padded  ", "\"quoted\"", "'single'", "\"half",
                          "tab\tinside", "a=b=c", "; not a comment", "[not a section]"};
  for (const char* v : values) {
    ASSERT_TRUE(WriteProfileString("S", "K", v)) << v;
    EXPECT_EQ(Get("S", "K"), v);
  }
}

TEST_F(ProfileTest, NamesAndValuesThatWouldBreakOtherLinesAreRefused) {
  WriteFile(path_, "[S]\nK=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"S", "K", "1\nInjected=1"}, {"S", "K", "1\r[Other]"}, {"S", "A=B", "1"},
      {"S", "[X]", "1"},           {"S", ";K", "1"},         {"S", "", "1"},
      {"S]x", "K", "1"},           {"", "K", "1"},           {"S\n[T]", "K", "1"},
      {nullptr, "K", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value))
        << (c.section ? c.section : "null") << "/" << c.key;
  }
  EXPECT_EQ(ReadFile(path_), "[S]\nK=1\n");
}

TEST_F(ProfileTest, OddFilesReadWithoutHarm) {
  std::string longLine(1 << 20, 'v');
  std::string text = "Orphan=before any section\n"
                     "no equals sign here\n"
                     "[Bin]\n"
                     "nul=a" + std::string(1, '\0') + "b\n"
                     "high=\xff\xfe\x80\n"
                     "lone=cr\rinside\n"
                     "=no key\n"
                     "[ unclosed\n"
                     "long=" + longLine + "\n"
                     "[Last]\n"
                     "end=cr at eof\r";
  WriteFile(path_, text);
  EXPECT_EQ(Get("Bin", "Orphan"), "(default)");
  EXPECT_EQ(Get("Bin", "high"), "\xff\xfe\x80");
  EXPECT_EQ(Get("Bin", "lone"), "cr");  // a lone CR ends the line; "inside" means nothing
  EXPECT_EQ(Get("Bin", "nul"), "a");  // a C string ends at the NUL
  EXPECT_EQ(Get("Last", "end"), "cr at eof");
  EXPECT_EQ(ProfileSectionKeys("Bin"), std::string("nul\0high\0lone\0long\0\0", 20));
  std::vector<char> big(longLine.size() + 1);
  EXPECT_EQ(GetProfileString("bin", "LONG", "", big.data(), static_cast<int>(big.size())),
            static_cast<int>(longLine.size()));

  // A byte order mark does not hide the first section.
  WriteFile(path_, "\xEF\xBB\xBF[ZUVA]\r\nApplDir=E:/Z\r\n");
  EXPECT_EQ(Get("ZUVA", "ApplDir"), "E:/Z");
  ASSERT_TRUE(WriteProfileString("ZUVA", "ApplDir", "F:/Z"));
  EXPECT_EQ(ReadFile(path_), "\xEF\xBB\xBF[ZUVA]\r\nApplDir=F:/Z\r\n");
}

// Files cut in the middle of a CR LF, or written by tools that mix line
// ends, hold lone CRs: each ends its line wherever it stands, so no value
// keeps one.
TEST_F(ProfileTest, ALineEndsAtLfCrLfOrALoneCr) {
  struct Case {
    std::string text;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"[S]\nK=D:/PROD\r\r\nL=2\n", "S", "K", "D:/PROD"},
      {"[S]\nK=D:/PROD\r\r\nL=2\n", "S", "L", "2"},
      {"[S]\r\nK=1\r", "S", "K", "1"},
      {"[S]\rK=1\rL=2\r", "S", "L", "2"},
      {"[S]\nK=a\rL=b\n", "S", "L", "b"},
      {"[S]\nK=1\n\r[T]\nM=2", "T", "M", "2"},
      {"[S]\nK=\"q\"\r\n", "S", "K", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    WriteFile(path_, c.text);
    EXPECT_EQ(Get(c.section, c.key), c.value);
  }
}

// Each edit keeps every line it does not change with its own bytes and
// line end, and what it writes after the last line starts a line of its
// own, also after a lone CR: the value then reads back.
TEST_F(ProfileTest, EditsAroundLoneCrsKeepEveryOtherLineAndReadBack) {
  struct Case {
    std::string before;
    const char* section;
    const char* key;    // nullptr: remove the section
    const char* value;  // nullptr: remove the key
    std::string after;
  };
  const Case cases[] = {
      {"[S]\nA=1\n\r", "New", "K", "v", "[S]\nA=1\n\r[New]\nK=v\n"},
      {"[S]\nA=1\r", "New", "K", "v", "[S]\nA=1\r\r\n[New]\nK=v\n"},
      {"[S]\nA=1\r", "S", "B", "2", "[S]\nA=1\rB=2\n"},
      {"[S]\rA=1\r", "S", "B", "2", "[S]\rA=1\rB=2\r\n"},
      {"[S]\nA=D:/PROD\r\r\n", "S", "A", "E:/X", "[S]\nA=E:/X\r\r\n"},
      {"[S]\nA=1\rB=2\r\n", "S", "A", nullptr, "[S]\nB=2\r\n"},
      // Removing the lines between a lone CR and an LF must not join them
      // into one CR LF, which would swallow the blank line.
      {"[A]\r[KOLBRIN]\r\nX=1\r\n\n[B]\ny=2\n", "KOLBRIN", nullptr, nullptr,
       "[A]\r\r\n\n[B]\ny=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    WriteFile(path_, c.before);
    ASSERT_TRUE(WriteProfileString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(path_), c.after);
    if (c.key == nullptr) {
      EXPECT_EQ(ProfileSectionKeys(c.section), "");
    } else {
      EXPECT_EQ(Get(c.section, c.key), c.value != nullptr ? c.value : "(default)");
    }
  }
}

// The move of a section is one replacement of the file, whatever the
// number of keys; keys and values are moved whole, NUL bytes included.
TEST_F(ProfileTest, MoveProfileSectionIsOneReplacement) {
  using namespace std::string_literals;
  struct Case {
    const char* title;
    std::string before, after;
  };
  const Case cases[] = {
      {"new section at the end", "[Drives]\nC=/x\n[KOLBRIN]\nApplDir=D:/PROD\nEditor=notepad.exe\n",
       "[Drives]\nC=/x\n\n[ZUVA]\nApplDir=D:/PROD\nEditor=notepad.exe\n"},
      {"into a section without keys", "[ZUVA]\n; kept\n[KOLBRIN]\nApplDir=D:/PROD\nA=1\n",
       "[ZUVA]\nApplDir=D:/PROD\nA=1\n; kept\n"},
      {"keys there take the new value", "[ZUVA]\r\nA=old\r\n[KOLBRIN]\r\nA=new\r\nB=2\r\n",
       "[ZUVA]\r\nA=new\r\nB=2\r\n"},
      {"NUL in a key name", "[KOLBRIN]\nApplDir=D:/P\n\0x=1\nOther=2\n"s,
       "[ZUVA]\nApplDir=D:/P\n\0x=1\nOther=2\n"s},
      {"NUL in a value", "[KOLBRIN]\nV=a\0b\nW=c\n"s, "[ZUVA]\nV=a\0b\nW=c\n"s},
      {"lone CR at the end", "[KOLBRIN]\nApplDir=D:/P\nDOCS=here\n\r",
       "\r[ZUVA]\nApplDir=D:/P\nDOCS=here\n"},
      {"CR CR LF", "[KOLBRIN]\r\nApplDir=D:/PROD\r\r\n", "\r\n[ZUVA]\r\nApplDir=D:/PROD\r\n"},
      {"quotes and duplicates", "[KOLBRIN]\nA = ' x '\nB=\"\"q\"\"\na=dup\n[kolbrin]\nZ=1\n",
       "[ZUVA]\nA=\" x \"\nB=\"\"q\"\"\n"},
      {"byte order mark", "\xEF\xBB\xBF[KOLBRIN]\r\nA=1\r\n; end\r\n",
       "\xEF\xBB\xBF; end\r\n\r\n[ZUVA]\r\nA=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(path_, c.before);
    sys::Reset();
    ASSERT_EQ(MoveProfileSection("KOLBRIN", "ZUVA"), MoveResult::Moved);
    EXPECT_EQ(sys::CallCount(sys::Call::Rename), 1);
    EXPECT_EQ(ReadFile(path_), c.after);
    EXPECT_EQ(ProfileSectionKeys("KOLBRIN"), "");
  }

  // Nothing to move: nothing written.
  WriteFile(path_, "[KOLBRIN]\n; no keys\n");
  sys::Reset();
  EXPECT_EQ(MoveProfileSection("KOLBRIN", "ZUVA"), MoveResult::NothingToMove);
  EXPECT_EQ(sys::CallCount(sys::Call::Rename), 0);
  EXPECT_EQ(ReadFile(path_), "[KOLBRIN]\n; no keys\n");
  EXPECT_EQ(MoveProfileSection("KOLBRIN", "kolbrin"), MoveResult::Failed);
}

TEST_F(ProfileTest, ChangesByOtherProcessesAreSeen) {
  WriteFile(path_, "[S]\nK=1\n");
  EXPECT_EQ(Get("S", "K"), "1");
  WriteFile(path_, "[S]\nK=2\n");  // same size, same second
  EXPECT_EQ(Get("S", "K"), "2");

  // An old file is cached by its identity and times, which a rewrite of
  // the same size changes even when the modification time is put back.
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
  EXPECT_EQ(Get("S", "K"), "2");
  WriteFile(path_, "[S]\nK=3\n");
  ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), old, 0), 0);
  EXPECT_EQ(Get("S", "K"), "3");
  std::remove(path_.c_str());
  EXPECT_EQ(Get("S", "K"), "(default)");
}

// The replacement is written whole to a new file and renamed over the old
// one: whatever step fails, WIN.INI stays as it was and no temporary file
// is left beside it.
struct Faults {
  int failWriteAt = -1;    // this write call fails with ENOSPC (counting from 0)
  bool shortFirst = false;  // the first write moves one byte only
  bool failFsync = false;
  bool failRename = false;
  int writes = 0;
};
Faults faults;

ssize_t FaultyWrite(int fd, const void* buf, size_t count) {
  int call = faults.writes++;
  if (call == faults.failWriteAt) {
    errno = ENOSPC;
    return -1;
  }
  if (faults.shortFirst && call == 0) count = 1;
  return ::write(fd, buf, count);
}
int FaultyFsync(int fd) {
  if (faults.failFsync) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}
int FaultyRename(const char* from, const char* to) {
  if (faults.failRename) {
    errno = EXDEV;
    return -1;
  }
  return ::rename(from, to);
}

TEST_F(ProfileTest, AFailedReplacementLeavesWinIniWhole) {
  const std::string original = RealisticIni;
  struct Case {
    const char* name;
    Faults f;
    bool succeeds;
  };
  const Case cases[] = {
      {"rename fails", {-1, false, false, true}, false},
      {"disk full at first write", {0, false, false, false}, false},
      {"disk full after a short write", {1, true, false, false}, false},
      {"fsync fails", {-1, false, true, false}, false},
      {"short writes are continued", {-1, true, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, original);
    faults = c.f;
    sys::ops().write = &FaultyWrite;
    sys::ops().fsync = &FaultyFsync;
    sys::ops().rename = &FaultyRename;
    BOOL ok = WriteProfileString("ZUVA", "ApplDir", "D:/NEW");
    sys::Reset();
    EXPECT_EQ(ok != 0, c.succeeds);
    std::string now = ReadFile(path_);
    if (c.succeeds) {
      EXPECT_NE(now.find("ApplDir = D:/NEW\r\n"), std::string::npos);
      EXPECT_EQ(now.size(), original.size() - 1);
    } else {
      EXPECT_EQ(now, original);
      EXPECT_EQ(Get("ZUVA", "ApplDir"), "C:/ZUVA");
    }
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"win.ini"});
  }
}

TEST_F(ProfileTest, ReplacementKeepsModeAndSymbolicLink) {
  const std::string real = dir_ / "real/WIN.INI";
  WriteFile(real, "[S]\nK=1\n");
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
  ASSERT_TRUE(WriteProfileString("S", "K", "2"));
  struct stat st;
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link must stay a link";
  EXPECT_EQ(ReadFile(real), "[S]\nK=2\n");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileTest, AnUnreadableFileIsNeverWrittenOver) {
  // A directory where the file should be cannot be read as WIN.INI; a
  // write must not replace it with a file built from nothing.
  ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
  EXPECT_EQ(Get("S", "K"), "(default)");
  EXPECT_FALSE(WriteProfileString("S", "K", "1"));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace win
