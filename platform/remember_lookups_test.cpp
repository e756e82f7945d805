// Remembered look-ups: names answered again from their first look-up, and
// every change the program makes itself, or may have let happen, seen.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/test_support.h"

namespace win {
namespace {

using testing::WriteFile;

class RememberLookupsTest : public ::testing::Test {
 protected:
  RememberLookupsTest() : ini_(dir_ / "win.ini") {
    WriteFile(dir_ / "win.ini", "");
    mkdir((dir_ / "a").c_str(), 0755);
    mkdir((dir_ / "b").c_str(), 0755);
    WriteFile(dir_ / "a/only-in-a.bmp", "a");
  }
  ~RememberLookupsTest() override { SetExecHook(nullptr); }

  static bool Exists(const std::string& name) {
    return OpenFile(name.c_str(), OF_EXIST) != HFILE_ERROR;
  }
  static unsigned long Resolutions() { return names::CacheStats().resolutions; }

  testing::TempDir dir_;
  testing::ScopedWinIni ini_;
};

TEST_F(RememberLookupsTest, ANameMetAgainIsAnsweredFromItsFirstLookUp) {
  const std::string name = dir_ / "A/Only-In-A.BMP";
  {
    names::RememberLookups remember;
    ASSERT_TRUE(Exists(name));
    const unsigned long before = Resolutions();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Exists(name));
    EXPECT_EQ(Resolutions(), before);
    // A change behind the program's back is not looked for within the remembered.
    ASSERT_EQ(unlink((dir_ / "a/only-in-a.bmp").c_str()), 0);
    EXPECT_TRUE(Exists(name));
  }
  EXPECT_FALSE(Exists(name));
}

// A missing name in a directory met before is told from that directory's
// listing, with the path and answer a look-up would give.
TEST_F(RememberLookupsTest, AMissingNameInAKnownDirectoryCostsNoLookUp) {
  ASSERT_EQ(ChangeDirectory(dir_.path().c_str()), 0);
  // A directory changed a moment ago has no listing to trust yet.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "a").c_str(), past, 0), 0);
  const std::string names[] = {"a/missing.bmp", "A\\Missing.BMP", "a//x.bmp",
                               "a/only-in-a.bmp/deeper", dir_ / "a/absent", "b/./x"};
  struct Seen {
    bool ok, found;
    std::string path;
  };
  auto look = [](const std::string& name) {
    std::string path;
    struct stat st;
    bool found = true;
    const bool ok = names::Resolve(name, &path, &st, &found);
    return Seen{ok, found, path};
  };
  std::vector<Seen> outside;
  for (const std::string& name : names) outside.push_back(look(name));

  names::RememberLookups remember;
  // The first missing name reads the directory's listing.
  ASSERT_FALSE(Exists("a/first-missing.bmp"));
  const unsigned long before = Resolutions();
  EXPECT_FALSE(look("a/never-there.bmp").found);
  EXPECT_EQ(Resolutions(), before);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const Seen inside = look(names[i]);
    EXPECT_EQ(inside.ok, outside[i].ok) << names[i];
    EXPECT_EQ(inside.found, outside[i].found) << names[i];
    EXPECT_EQ(inside.path, outside[i].path) << names[i];
  }
}

TEST_F(RememberLookupsTest, RelativeNamesAreRememberedPerCurrentDirectory) {
  names::RememberLookups remember;
  const struct {
    const char* directory;
    bool found;
  } steps[] = {{"a", true}, {"b", false}, {"A", true}, {"b", false}};
  for (const auto& step : steps) {
    ASSERT_EQ(ChangeDirectory((dir_ / step.directory).c_str()), 0) << step.directory;
    EXPECT_EQ(Exists("only-in-a.bmp"), step.found) << "in " << step.directory;
    char* real = realpath((dir_ / (step.directory[0] == 'A' ? "a" : step.directory)).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(CurrentDirectory(), real);
    free(real);
  }
}

TEST_F(RememberLookupsTest, WhatTheProgramChangesItselfIsSeen) {
  names::RememberLookups remember;
  const std::string created = dir_ / "b/new.frm";
  EXPECT_FALSE(Exists(created));
  HFILE file = OpenFile(created.c_str(), OF_CREATE);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_TRUE(Exists(created));

  // A write asks again for the status of the file written, and only that.
  std::string path;
  struct stat st;
  bool found = false;
  ASSERT_TRUE(names::Resolve(created, &path, &st, &found) && found);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(_lwrite(file, "FRM3", 4), 4);
  ASSERT_TRUE(names::Resolve(created, &path, &st, &found) && found);
  EXPECT_EQ(st.st_size, 4);
  _lclose(file);

  WORD date = 0, time = 0;
  file = OpenFile(created.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(SetFileDateTime(file, (20 << 9) | (6 << 5) | 15, 0), 1);
  _lclose(file);
  ASSERT_TRUE(names::Resolve(created, &path, &st, &found) && found);
  file = OpenFile(created.c_str(), OF_READ);
  ASSERT_EQ(GetFileDateTime(file, &date, &time), 1);
  _lclose(file);
  EXPECT_EQ(st.st_mtime, FromDosDateTime(date, time));

  ASSERT_EQ(OpenFile(created.c_str(), OF_DELETE), 1);
  EXPECT_FALSE(Exists(created));
}

// What may have happened while the program waited or ran another one.
TEST_F(RememberLookupsTest, ABoxOrAStartedProgramMakesItLookAgain) {
  const std::string later = dir_ / "b/later.bmp";
  const struct {
    const char* what;
    std::function<void()> event;
  } cases[] = {
      {"message box", [] { MessageBox(nullptr, "text", "caption", MB_OK); }},
      {"started program", [] { WinExec("viewer.exe report.lnk", SW_SHOWNORMAL); }},
  };
  SetExecHook([](const std::string&, int) { return 33; });
  for (const auto& c : cases) {
    names::RememberLookups remember;
    unlink(later.c_str());
    EXPECT_FALSE(Exists(later)) << c.what;
    c.event();
    WriteFile(later, "made while the program was not looking");
    EXPECT_TRUE(Exists(later)) << c.what;
  }
}

TEST_F(RememberLookupsTest, AnInnerSpellEndingKeepsTheOuterOne) {
  const std::string name = dir_ / "a/only-in-a.bmp";
  names::RememberLookups outer;
  { names::RememberLookups inner; }
  ASSERT_TRUE(Exists(name));
  ASSERT_EQ(unlink(name.c_str()), 0);
  EXPECT_TRUE(Exists(name));
}

// Unattended, what one run looked up answers the next: a box waits for
// nobody, but a started program may change anything, and the end of the
// unattended stretch forgets it all.
TEST_F(RememberLookupsTest, AnUnattendedProgramKeepsItsAnswersFromOneRunToTheNext) {
  const std::string name = dir_ / "A/Only-In-A.BMP";
  SetExecHook([](const std::string&, int) { return 33; });
  {
    names::Unattended unattended;
    { names::RememberLookups run; ASSERT_TRUE(Exists(name)); }
    const unsigned long before = Resolutions();
    {
      names::RememberLookups run;
      EXPECT_TRUE(Exists(name));
      MessageBox(nullptr, "Link Verification Complete", "Status", MB_OK);
      EXPECT_TRUE(Exists(name));
    }
    { names::RememberLookups run; EXPECT_TRUE(Exists(name)); }
    EXPECT_EQ(Resolutions(), before) << "a later run looked the name up again";
    {
      names::RememberLookups run;
      WinExec("viewer.exe report.lnk", SW_SHOWNORMAL);
    }
    { names::RememberLookups run; EXPECT_TRUE(Exists(name)); }
    EXPECT_GT(Resolutions(), before) << "a started program left the answers standing";
    ASSERT_EQ(unlink((dir_ / "a/only-in-a.bmp").c_str()), 0);
    { names::RememberLookups run; EXPECT_TRUE(Exists(name)); }
  }
  { names::RememberLookups run; EXPECT_FALSE(Exists(name)); }
}

// The program's own create, during a run or between two runs of an
// unattended program, is found by every later look-up, and so is its own
// delete; what the create cannot change is not looked up again.
TEST_F(RememberLookupsTest, TheProgramsOwnCreateOrDeleteForgetsOnlyWhatItCanChange) {
  const std::string kept = dir_ / "A/Only-In-A.BMP";
  const std::string created = dir_ / "b/New.FRM";
  const std::string asked = dir_ / "b/new.frm";
  for (const bool betweenRuns : {false, true}) {
    const char* what = betweenRuns ? "between runs" : "in a run";
    names::Unattended unattended;
    auto run = std::make_unique<names::RememberLookups>();
    ASSERT_TRUE(Exists(kept)) << what;
    EXPECT_FALSE(Exists(asked)) << what;
    if (betweenRuns) run.reset();
    const HFILE file = OpenFile(created.c_str(), OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR) << what;
    EXPECT_EQ(_lclose(file), 0);
    if (betweenRuns) run = std::make_unique<names::RememberLookups>();
    EXPECT_TRUE(Exists(asked)) << what;
    const unsigned long before = Resolutions();
    EXPECT_TRUE(Exists(kept)) << what;
    EXPECT_EQ(Resolutions(), before) << what << ": an answer the create cannot change was dropped";
    ASSERT_EQ(OpenFile(asked.c_str(), OF_DELETE), 1) << what;
    EXPECT_FALSE(Exists(asked)) << what;
    EXPECT_FALSE(Exists(created)) << what;
  }
}

// A create changes the status of the directory it is made in, and of no
// other: that one answers with its status after the create, which the
// create took, the others as remembered; neither is looked up again.
TEST_F(RememberLookupsTest, ACreateLeavesEveryDirectoryAnsweredAsItStandsAfterIt) {
  const std::string a = dir_ / "a";
  const std::string b = dir_ / "b";
  names::Unattended unattended;
  names::RememberLookups run;
  struct stat st {};
  bool found = false;
  ASSERT_TRUE(names::Status(a, &st, &found) && found);
  ASSERT_TRUE(names::Status(b, &st, &found) && found);
  const struct timespec before = st.st_mtim;
  usleep(20000);  // a later tick of the file system's clock, so that b's time moves
  const HFILE file = OpenFile((dir_ / "b/Made.LNK").c_str(), OF_CREATE);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);

  const unsigned long resolutions = Resolutions();
  ASSERT_TRUE(names::Status(a, &st, &found) && found);
  EXPECT_EQ(Resolutions(), resolutions) << "another directory was asked again";
  struct stat now {};
  ASSERT_EQ(::stat(b.c_str(), &now), 0);
  ASSERT_TRUE(names::Status(b, &st, &found) && found);
  EXPECT_TRUE(st.st_mtim.tv_sec == now.st_mtim.tv_sec && st.st_mtim.tv_nsec == now.st_mtim.tv_nsec)
      << "the directory made in answered with its status before the create";
  EXPECT_EQ(Resolutions(), resolutions) << "the directory made in was looked up again";
  EXPECT_FALSE(before.tv_sec == now.st_mtim.tv_sec && before.tv_nsec == now.st_mtim.tv_nsec)
      << "the directory's time did not move: the check above proves nothing";
}

// Thousands of names in one run, of every length and in two spellings,
// half of them missing: each is answered as a look-up outside the run
// answers it, and the program's own deletes, which forget the missing
// names and the files deleted by the hundred, leave every other file's
// answer standing and reachable.
TEST_F(RememberLookupsTest, ManyNamesStayAnsweredWhileSomeAreForgotten) {
  mkdir((dir_ / "many").c_str(), 0755);
  struct Name {
    std::string name;
    bool exists;
    bool deleted = false;
  };
  std::vector<Name> all;
  for (int i = 0; i < 1200; ++i) {
    // Lengths from 1 to about 45 bytes; the same stem in lower and upper case.
    std::string stem = i < 36 ? std::string(static_cast<std::size_t>(i + 1), 'k')
                              : std::to_string(i) + std::string(static_cast<std::size_t>(i % 41),
                                                                'x');
    const bool exists = i % 2 == 0;
    if (exists) WriteFile(dir_ / ("many/" + stem), "");
    all.push_back({dir_ / ("many/" + stem), exists});
    for (char& c : stem) c = static_cast<char>(c == 'x' ? 'X' : c == 'k' ? 'K' : c);
    all.push_back({dir_ / ("many/" + stem), exists});
  }
  auto check = [&](const char* when) {
    for (const Name& n : all) {
      std::string path;
      struct stat st;
      bool found = !n.exists;
      ASSERT_TRUE(names::Resolve(n.name, &path, &st, &found)) << n.name << ' ' << when;
      EXPECT_EQ(found, n.exists && !n.deleted) << n.name << ' ' << when;
      if (found) {
        EXPECT_EQ(st.st_size, 0) << n.name << ' ' << when;
      }
    }
  };

  names::RememberLookups remember;
  check("first look");
  const unsigned long looked = Resolutions();
  check("second look");
  EXPECT_EQ(Resolutions(), looked) << "a name looked up twice";

  // One stem in 50 goes, by the program's own delete: each delete forgets
  // the missing names and both spellings of the file deleted.
  for (std::size_t i = 0; i < all.size(); i += 100) {
    ASSERT_TRUE(all[i].exists);
    ASSERT_EQ(OpenFile(all[i].name.c_str(), OF_DELETE), 1) << all[i].name;
    all[i].deleted = all[i + 1].deleted = true;
  }
  check("after the deletes");
  const unsigned long before = Resolutions();
  for (const Name& n : all) {
    if (n.exists && !n.deleted) {
      EXPECT_TRUE(Exists(n.name)) << n.name;
    }
  }
  EXPECT_EQ(Resolutions(), before) << "a file's answer that no delete could change was lost";
}

}  // namespace
}  // namespace win
