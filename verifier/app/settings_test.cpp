#include "verifier/app/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/profile.h"
#include "platform/sys.h"

namespace {

namespace fs = std::filesystem;

class AppSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zuva_settings.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ini_ = dir_ + "/win.ini";
    setenv("WININI", ini_.c_str(), 1);
    previous_ = win::SetFrontEnd(&front);
    app::settings = app::Settings{};
  }
  void TearDown() override {
    win::sys::Reset();
    win::SetFrontEnd(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void WriteIni(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(ini_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Value(const char* section, const char* key) {
    char buffer[1024];
    win::GetProfileString(section, key, "<none>", buffer, sizeof buffer);
    return buffer;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> shown;
    for (const auto& b : front.boxes()) {
      EXPECT_EQ(b.type, win::MB_OK);
      EXPECT_EQ(b.owner, nullptr);
      shown.push_back(b.caption + ": " + b.text);
    }
    return shown;
  }

  win::ScriptedFrontEnd front;
  std::string ini_;

 private:
  std::string dir_;
  win::FrontEnd* previous_ = nullptr;
};

const std::string tooLongZuva =
    "FATAL ERROR: ZUVA variable in Win.INI file must be shorter than 20 characters";
const std::string tooLongKolbrin =
    "FATAL ERROR: KOLBRIN variable in Win.INI file must be shorter than 20 characters";
const std::string noSection = "FATAL ERROR: ZUVA section in Win.INI does not exist!";

TEST_F(AppSettings, LoadSettingsReadsApplDirOrEndsWithAFatalError) {
  struct Case {
    const char* title;
    std::string ini;
    int result;
    std::string applDir;
    std::vector<std::string> boxes;
  };
  const std::string dir19 = "D:/" + std::string(16, 'p');
  const Case cases[] = {
      {"only other keys", "[ZUVA]\nOther=1\n", 1, "C:/ZUVA", {}},
      {"names ignore case", "[zuva]\nappldir=D:/X\n", 1, "D:/X", {}},
      {"19 characters", "[ZUVA]\nApplDir=" + dir19 + "\n", 1, dir19, {}},
      {"20 characters", "[ZUVA]\nApplDir=" + dir19 + "q\n", 0, "C:/ZUVA", {tooLongZuva}},
      {"no WIN.INI", "", 0, "C:/ZUVA", {noSection}},
      {"both sections without keys", "[ZUVA]\n; none\n[KOLBRIN]\n", 0, "C:/ZUVA", {noSection}},
      {"KOLBRIN too long", "[KOLBRIN]\nApplDir=" + dir19 + "q\nX=1\n", 0, "C:/ZUVA",
       {tooLongKolbrin}},
      {"both sections", "[ZUVA]\nApplDir=Z:/A\n[KOLBRIN]\nApplDir=K:/B\nX=1\n", 1, "Z:/A", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    app::settings = app::Settings{};
    front.ClearRecords();
    std::remove(ini_.c_str());
    if (!c.ini.empty()) WriteIni(c.ini);
    EXPECT_EQ(app::LoadSettings(), c.result);
    EXPECT_EQ(std::string(app::settings.ApplDir), c.applDir);
    EXPECT_EQ(Boxes(), c.boxes);
    if (!c.ini.empty()) {
      EXPECT_EQ(ReadIni(), c.ini);  // nothing to move: nothing written
    }
  }
}

TEST_F(AppSettings, KolbrinIsMovedIntoZuva) {
  WriteIni("[Drives]\nC=/x\n[KOLBRIN]\nApplDir=D:/PROD\nEditor=notepad.exe\n[ZUVA]\n");
  EXPECT_EQ(app::LoadSettings(), 1);
  EXPECT_STREQ(app::settings.ApplDir, "D:/PROD");
  EXPECT_TRUE(front.boxes().empty());
  EXPECT_EQ(Value("ZUVA", "ApplDir"), "D:/PROD");
  EXPECT_EQ(Value("ZUVA", "Editor"), "notepad.exe");
  EXPECT_EQ(win::ProfileSectionKeys("KOLBRIN"), "");
  EXPECT_EQ(Value("Drives", "C"), "/x");
}

TEST_F(AppSettings, EveryKeyAndWholeValuesAreMovedBeyondA256ByteList) {
  std::string ini = "[KOLBRIN]\n";
  std::string expectedKeys;
  for (int i = 0; i < 60; ++i) {
    const std::string key = "SomeLongKeyName" + std::to_string(i);
    ini += key + "=value" + std::to_string(i) + "\n";
    expectedKeys += key + '\0';
  }
  const std::string longValue(700, 'v');
  ini += "Long=" + longValue + "\n";
  expectedKeys += std::string("Long") + '\0' + '\0';
  WriteIni(ini);
  ASSERT_GT(expectedKeys.size(), 256u);

  EXPECT_EQ(app::LoadSettings(), 1);
  EXPECT_STREQ(app::settings.ApplDir, "C:/ZUVA");  // KOLBRIN had no ApplDir
  EXPECT_EQ(win::ProfileSectionKeys("ZUVA"), expectedKeys);
  EXPECT_EQ(Value("ZUVA", "SomeLongKeyName59"), "value59");
  char whole[1024];
  win::GetProfileString("ZUVA", "Long", "", whole, sizeof whole);
  EXPECT_EQ(std::string(whole), longValue);
  EXPECT_EQ(win::ProfileSectionKeys("KOLBRIN"), "");
}

// The move as one replacement of WIN.INI, around the bytes that damaged
// or mixed files hold: a lone CR at the end, a CR before the CR LF, a NUL
// in a name or a value. Every key arrives whole and nothing else changes.
TEST_F(AppSettings, KolbrinMovesWholeInOneReplacement) {
  using namespace std::string_literals;
  struct Case {
    const char* title;
    std::string before, after, applDir;
  };
  const Case cases[] = {
      {"lone CR at the end", "[KOLBRIN]\nApplDir=D:/P\nDOCS=here\n\r",
       "\r[ZUVA]\nApplDir=D:/P\nDOCS=here\n", "D:/P"},
      {"CR CR LF", "; mine\r\n[KOLBRIN]\r\nApplDir=D:/PROD\r\r\nX=1\r\n",
       "; mine\r\n\r\n[ZUVA]\r\nApplDir=D:/PROD\r\nX=1\r\n", "D:/PROD"},
      {"NUL in a key name", "[KOLBRIN]\nApplDir=D:/P\n\0x=1\nOther=2\n"s,
       "[ZUVA]\nApplDir=D:/P\n\0x=1\nOther=2\n"s, "D:/P"},
      {"NUL in a value", "[KOLBRIN]\nApplDir=D:/P\0junk\nV=a\0b\n"s,
       "[ZUVA]\nApplDir=D:/P\0junk\nV=a\0b\n"s, "D:/P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteIni(c.before);
    front.ClearRecords();
    app::settings = app::Settings{};
    win::sys::Reset();
    EXPECT_EQ(app::LoadSettings(), 1);
    EXPECT_EQ(win::sys::CallCount(win::sys::Call::Rename), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(std::string(app::settings.ApplDir), c.applDir);
    EXPECT_EQ(ReadIni(), c.after);
  }
}

// Every entry of the directory WIN.INI lies in.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Fails the first, second, ... call of each kind that reads or replaces
// WIN.INI in turn, until the move goes through without a fault: after each
// failure start-up ends with one FATAL ERROR box and WIN.INI holds its old
// bytes; after a run that succeeds, the moved ones. No new file is left.
TEST_F(AppSettings, AFailureAnywhereLeavesWinIniBeforeOrAfterTheMove) {
  using namespace std::string_literals;
  const std::string fixtures[] = {
      "; settings\n[KOLBRIN]\nApplDir=D:/PROD\nA=1\nB=2\n",
      "[ZUVA]\r\n; kept\r\n[KOLBRIN]\r\nApplDir=D:/PROD\r\nA=1\r\n",
      "[KOLBRIN]\nApplDir=D:/PROD\n\0x=1\nOther=2\n\r"s,
  };
  const win::sys::Call kinds[] = {win::sys::Call::Write, win::sys::Call::Rename,
                                  win::sys::Call::Fsync, win::sys::Call::Open,
                                  win::sys::Call::Read};
  const std::string dir = fs::path(ini_).parent_path().string();
  for (const std::string& fixture : fixtures) {
    SCOPED_TRACE(::testing::PrintToString(fixture));
    WriteIni(fixture);
    ASSERT_EQ(app::LoadSettings(), 1);
    const std::string moved = ReadIni();
    ASSERT_NE(moved, fixture);
    for (win::sys::Call kind : kinds) {
      SCOPED_TRACE(static_cast<int>(kind));
      int failures = 0;
      for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, 50) << "the move never went through";
        SCOPED_TRACE(nth);
        WriteIni(fixture);
        front.ClearRecords();
        app::settings = app::Settings{};
        win::sys::Reset();
        win::sys::FailNth(kind, nth, EIO);
        const int result = app::LoadSettings();
        const bool fired = win::sys::FaultFired();
        win::sys::Reset();
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"win.ini"});
        if (result == 1) {
          EXPECT_EQ(ReadIni(), moved);
          EXPECT_STREQ(app::settings.ApplDir, "D:/PROD");
          EXPECT_TRUE(front.boxes().empty());
          if (!fired) break;
          continue;  // a failure after the rename (flushing the directory)
        }
        ++failures;
        EXPECT_TRUE(fired);
        EXPECT_EQ(ReadIni(), fixture);
        ASSERT_EQ(front.boxes().size(), 1u);
        EXPECT_EQ(front.boxes()[0].caption, "FATAL ERROR");
      }
      EXPECT_GE(failures, 1);
    }
  }
}

TEST_F(AppSettings, ExpandDomainLine) {
  const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  const std::string value40 = "D:/" + std::string(37, 'v');
  WriteIni("[ZUVA]\nApplDir=C:/ZUVA\nLongKeyName=X:\nEmpty=\nL=" + value40 + "\n" +
           name30.substr(0, 23) + "=short\n" + name30 + "=D:/a/very/long/product/dir\n");
  struct Case {
    std::string line;
    std::string result;
    int length;
  };
  const std::string rest27 = "/" + std::string(26, 'r');  // 40 + 27 = 67 characters
  const Case cases[] = {
      {"$(ApplDir)/docs/a.ide", "C:/ZUVA/docs/a.ide", 7},
      {"$(appldir)/x.ide", "C:/ZUVA/x.ide", 7},
      {"$(NOKEY)/a.ide", "$(NOKEY)/a.ide", 0},
      {"$(Empty)/a.ide", "$(Empty)/a.ide", 0},
      {"plain/a.ide", "plain/a.ide", 0},
      {"$", "$", 0},
      {"$()x", "$()x", 0},
      {"$(ApplDir", "C:/ZUVA", 7},
      {"$(LongKeyName)/rest.ide", "X:/rest.ide", 2},
      {"$(" + name30 + ")/a.ide", "D:/a/very/long/product/dir/a.ide", 26},
      {"$(" + name30.substr(0, 26) + ")/a", "$(" + name30.substr(0, 26) + ")/a", 0},
      {"$(L)" + rest27, value40 + rest27, 40},
      {"$(L)" + rest27 + "x", "$(L)" + rest27 + "x", 0},  // 68 characters: refused, not cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_LT(c.line.size(), static_cast<std::size_t>(app::DomainLineSize));
    // Exactly the caller's buffer, so that an overrun is caught by the sanitizer build.
    std::vector<char> line(app::DomainLineSize, '\0');
    std::memcpy(line.data(), c.line.c_str(), c.line.size() + 1);
    EXPECT_EQ(app::ExpandDomainLine(line.data()), c.length);
    EXPECT_EQ(std::string(line.data()), c.result);
  }
}

}  // namespace
