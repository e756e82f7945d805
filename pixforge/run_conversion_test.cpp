// Start Conversion on the control model: the commands started for every
// pair of types, the boxes between them and the buttons enabled after.
#include "pixforge/run_conversion.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pixforge/dialog_fixture.h"

namespace pixforge {
namespace {

using testing::Started;
using win::HWND;
namespace user = win::user;

constexpr int kHide = win::SW_HIDE;

struct BoxSeen {
  std::string text;
  std::string caption;
  bool owned;
  bool operator==(const BoxSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const BoxSeen& b) {
  return os << '{' << b.text << " / \"" << b.caption << "\"" << (b.owned ? ", owned" : "") << '}';
}

std::vector<BoxSeen> Boxes(const win::ScriptedFrontEnd& fe) {
  std::vector<BoxSeen> seen;
  for (const auto& b : fe.boxes()) seen.push_back({b.text, b.caption, b.owner != nullptr});
  return seen;
}

class RunConversionTest : public testing::DialogFixture {};

TEST_F(RunConversionTest, EveryPairStartsItsReaderAndWriterHidden) {
  struct Case {
    int input, output;
    const char* file;
    std::vector<Started> started;
    std::vector<BoxSeen> boxes;
  };
  const BoxSeen done = {"Conversion Completed", "STATUS", false};
  const char* mac = "C:\\PICS\\CAT.MAC";
  const char* pcx = "C:\\PICS\\CAT.PCX";
  const std::string temp = dir_ / "APPS/temp.bit";
  const std::vector<std::string> rdmac = {"C:\\APPS\\programs\\rdmac", temp, dir_ / "PICS/CAT.MAC"};
  const std::vector<std::string> rdpcx = {"C:\\APPS\\programs\\rdpcx", dir_ / "PICS/CAT.PCX", temp};
  auto writer = [&](const char* name, const char* ext) {
    return Started{{std::string("C:\\APPS\\programs\\") + name, temp, dir_ / "PICS/CAT" + ext},
                   kHide};
  };
  const Case cases[] = {
      {IDC_INPUT_MAC, IDC_OUTPUT_BMP, mac, {{rdmac, kHide}, writer("wrbmp", ".BMP")},
       {{"wrbmp", "", false}, done}},
      {IDC_INPUT_MAC, IDC_OUTPUT_G4, mac, {{rdmac, kHide}, writer("wrg4", ".G4")},
       {{"wrg4", "", false}, done}},
      {IDC_INPUT_MAC, IDC_OUTPUT_IMG, mac, {{rdmac, kHide}, writer("wrimg", ".IMG")},
       {{"wrimg", "", false}, done}},
      {IDC_INPUT_MAC, IDC_OUTPUT_PCX, mac, {{rdmac, kHide}, writer("wrpcx", ".PCX")},
       {{"wrpcx", "", false}, done}},
      {IDC_INPUT_PCX, IDC_OUTPUT_BMP, pcx, {{rdpcx, kHide}, writer("wrbmp", ".BMP")},
       {{"wrbmp", "", false}, done}},
      {IDC_INPUT_PCX, IDC_OUTPUT_G4, pcx, {{rdpcx, kHide}, writer("wrg4", ".G4")},
       {{"wrg4", "", false}, done}},
      {IDC_INPUT_PCX, IDC_OUTPUT_IMG, pcx, {{rdpcx, kHide}, writer("wrimg", ".IMG")},
       {{"wrimg", "", false}, done}},
      // No output type: the reader alone, and nothing shown.
      {IDC_INPUT_MAC, 0, mac, {{rdmac, kHide}}, {}},
  };
  for (const Case& c : cases) {
    started.clear();
    scripted.ClearRecords();
    RunDialog([&](HWND d) {
      user::Click(d, c.input);
      Choose(d, c.file);
      if (c.output != 0) user::Click(d, c.output);
      user::Click(d, IDC_START_CONVERSION);
    });
    EXPECT_EQ(started, c.started) << c.input << " to " << c.output;
    EXPECT_EQ(Boxes(scripted), c.boxes) << c.input << " to " << c.output;
  }
}

TEST_F(RunConversionTest, PcxToPcxRunsOnlyTheReader) {
  RunDialog([this](HWND d) {
    user::Click(d, IDC_INPUT_PCX);
    Choose(d, "C:\\PICS\\CAT.PCX");
    user::Click(d, IDC_OUTPUT_BMP);
    user::Click(d, IDC_START_CONVERSION);
    // The conversion gave .PCX output back, PCX input notwithstanding.
    EXPECT_TRUE(Checked(d, IDC_INPUT_PCX));
    EXPECT_TRUE(Enabled(d, IDC_OUTPUT_PCX));
    started.clear();
    scripted.ClearRecords();
    user::Click(d, IDC_OUTPUT_PCX);
    user::Click(d, IDC_START_CONVERSION);
  });
  const std::vector<Started> expected = {
      {{"C:\\APPS\\programs\\rdpcx", dir_ / "PICS/CAT.PCX", dir_ / "APPS/temp.bit"}, kHide}};
  EXPECT_EQ(started, expected);
  EXPECT_TRUE(scripted.boxes().empty());
}

TEST_F(RunConversionTest, TheReductionFollowsMinusR) {
  struct Case {
    bool yes;
    const char* percent;
    const char* tail;
  };
  const Case cases[] = {{false, "", nullptr}, {true, "5", ".05"}, {true, "25", ".25"},
                        {true, "99", ".99"}};
  for (const Case& c : cases) {
    started.clear();
    RunDialog([&](HWND d) {
      user::Click(d, IDC_INPUT_MAC);
      Choose(d, "C:\\PICS\\CAT.MAC");
      user::Click(d, IDC_OUTPUT_PCX);
      if (c.yes) {
        user::Click(d, IDC_REDUCE_YES);
        user::Type(d, IDC_PERCENT, c.percent);
      }
      user::Click(d, IDC_START_CONVERSION);
    });
    ASSERT_EQ(started.size(), 2u) << c.percent;
    std::vector<std::string> expected = {"C:\\APPS\\programs\\wrpcx", dir_ / "APPS/temp.bit",
                                         dir_ / "PICS/CAT.PCX"};
    if (c.tail != nullptr) expected.insert(expected.end(), {"-r", c.tail});
    EXPECT_EQ(started[1].argv, expected);
  }
}

TEST_F(RunConversionTest, ARefusedPercentageStartsNothing) {
  struct Case {
    const char* percent;
    const char* message;
    const char* caption;
  };
  const Case cases[] = {
      {"0", "Re-enter number without the leading zero", ""},
      {"", "Please enter a whole number between 1-99", ""},
      {"-5", "Re-enter number without the sign", ""},
      {"5a", "Only numeric characters allowed", ""},
      {"100", "PLease enter a number between 1 - 99", " "},
  };
  for (const Case& c : cases) {
    scripted.ClearRecords();
    RunDialog([&](HWND d) {
      user::Click(d, IDC_INPUT_MAC);
      Choose(d, "C:\\PICS\\CAT.MAC");
      user::Click(d, IDC_OUTPUT_PCX);
      user::Click(d, IDC_REDUCE_YES);
      user::Type(d, IDC_PERCENT, c.percent);
      user::Click(d, IDC_START_CONVERSION);
      EXPECT_EQ(win::ScriptedFrontEnd::FocusId(d), IDC_PERCENT);
      EXPECT_EQ(Text(d, IDC_PERCENT), c.percent);
    });
    const std::vector<BoxSeen> expected = {{c.message, c.caption, true}};
    EXPECT_EQ(Boxes(scripted), expected) << '"' << c.percent << '"';
  }
  EXPECT_TRUE(started.empty());
}

TEST_F(RunConversionTest, TheWriterStartsOnlyAfterThePauseBoxUnderTheWaitCursor) {
  // One log of boxes and starts, with the cursor each saw.
  struct LoggingFrontEnd : win::ScriptedFrontEnd {
    std::vector<std::string>* log;
    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                       win::UINT type) override {
      log->push_back("box " + text + (cursorState.current == Cursor::Wait ? " (wait)" : ""));
      return ScriptedFrontEnd::ShowMessageBox(owner, text, caption, type);
    }
  };
  std::vector<std::string> log;
  LoggingFrontEnd fe;
  fe.log = &log;
  win::SetFrontEnd(&fe);
  win::SetArgvExecHook([&log](const std::vector<std::string>& argv, int) {
    log.push_back("start " + argv[0].substr(argv[0].find("programs\\") + 9, 5) +
                  (cursorState.current == Cursor::Wait ? " (wait)" : ""));
    return IsReader(argv) ? 0 : 33;
  });
  fe.AddScript([&fe](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    fe.QueueFile("C:\\PICS\\CAT.MAC");
    user::Click(d, IDC_SELECT_INPUT);
    user::Click(d, IDC_OUTPUT_BMP);
    user::Click(d, IDC_START_CONVERSION);
  });
  win::DialogBox(nullptr, GraphicsCnvBox(), nullptr, GRAPHICSCNV);
  const std::vector<std::string> expected = {"start rdmac (wait)", "box wrbmp (wait)",
                                             "start wrbmp (wait)", "box Conversion Completed"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(cursorState.current, Cursor::Arrow);
}

TEST_F(RunConversionTest, ACommandWhileAConversionBoxIsUpStartsNoSecondConversion) {
  // The conversion's boxes have no owner, so a front end might let the
  // user reach the dialog behind them.
  struct ClickingFrontEnd : win::ScriptedFrontEnd {
    HWND dialog = nullptr;
    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                       win::UINT type) override {
      if (owner == nullptr && dialog != nullptr) {
        HWND d = std::exchange(dialog, nullptr);  // once
        user::Click(d, IDC_START_CONVERSION);
        user::Click(d, IDC_EXIT);
      }
      return ScriptedFrontEnd::ShowMessageBox(owner, text, caption, type);
    }
  };
  ClickingFrontEnd fe;
  win::SetFrontEnd(&fe);
  fe.AddScript([&fe](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    user::Click(d, IDC_OUTPUT_BMP);
    fe.dialog = d;
    user::Click(d, IDC_START_CONVERSION);
    EXPECT_FALSE(d->ended);
    user::Click(d, IDC_START_CONVERSION);  // once it is over, it runs again
  });
  win::DialogBox(nullptr, GraphicsCnvBox(), nullptr, GRAPHICSCNV);
  // Reader and writer in turn, twice; never a reader inside a conversion.
  ASSERT_EQ(started.size(), 4u);
  for (std::size_t i = 0; i < started.size(); ++i)
    EXPECT_NE(started[i].argv[0].find(i % 2 == 0 ? "rdmac" : "wrbmp"), std::string::npos) << i;
  EXPECT_EQ(fe.boxes().size(), 4u);
}

TEST_F(RunConversionTest, EmptyAndLongNamesAreGivenAsTheyStand) {
  const std::string longName = "/pictures/" + std::string(150, 'p') + ".BMP";
  RunDialog([&](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    user::Click(d, IDC_OUTPUT_BMP);
    user::Type(d, IDC_OUTPUT_FILE, longName.c_str());
    user::Click(d, IDC_START_CONVERSION);
  });
  // The empty input keeps its place, so the reader is not handed a name
  // where it expects another.
  const std::vector<Started> expected = {
      {{"C:\\APPS\\programs\\rdmac", dir_ / "APPS/temp.bit", ""}, kHide},
      {{"C:\\APPS\\programs\\wrbmp", dir_ / "APPS/temp.bit", longName}, kHide}};
  EXPECT_EQ(started, expected);
}

TEST_F(RunConversionTest, WithoutAnInputTypeNothingStartsButTheButtonsReturn) {
  RunDialog([this](HWND d) {
    user::Click(d, IDC_INPUT_PCX);  // takes .PCX output away
    scripted.QueueFile(std::nullopt);
    user::Click(d, IDC_SELECT_INPUT);  // unchecks every input type
    scripted.ClearRecords();
    EXPECT_FALSE(Enabled(d, IDC_OUTPUT_PCX));
    user::Click(d, IDC_START_CONVERSION);
    EXPECT_TRUE(Enabled(d, IDC_OUTPUT_PCX));
    EXPECT_TRUE(Enabled(d, IDC_SELECT_INPUT));
  });
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(scripted.boxes().empty());
}

TEST_F(RunConversionTest, AProductDirectoryEndingInABackslashIsUsedUnchanged) {
  std::strcpy(program.ProductDir, "C:\\APPS\\");
  RunDialog([this](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    Choose(d, "C:\\PICS\\CAT.MAC");
    user::Click(d, IDC_OUTPUT_G4);
    user::Click(d, IDC_START_CONVERSION);
  });
  const std::vector<Started> expected = {
      {{"C:\\APPS\\\\programs\\rdmac", dir_ / "APPS/temp.bit", dir_ / "PICS/CAT.MAC"}, kHide},
      {{"C:\\APPS\\\\programs\\wrg4", dir_ / "APPS/temp.bit", dir_ / "PICS/CAT.G4"}, kHide}};
  EXPECT_EQ(started, expected);
}

// A reader that did not end well leaves no temp.bit the writer could take
// for its own: the conversion stops with the reason, and the writer, its
// pause box and "Conversion Completed" never come. A name on a drive that
// is not mapped has no file to give the reader, which is not started.
TEST_F(RunConversionTest, AReaderThatFailedStopsTheConversionWithItsReason) {
  struct Case {
    const char* file;
    int status;
    const char* says;  // on its error stream
    std::string reason;
  };
  const Case cases[] = {
      {"C:\\PICS\\CAT.MAC", 1, "some words\nrdmac: CAT.MAC is not a MAC picture\n",
       "The reader rdmac failed (exit status 1).\nrdmac: CAT.MAC is not a MAC picture"},
      {"C:\\PICS\\CAT.MAC", 137, "", "The reader rdmac failed (exit status 137)."},
      {"C:\\PICS\\CAT.MAC", -1, "", "The reader rdmac could not be started."},
      {"Q:\\PICS\\CAT.MAC", 0, "",
       "The reader rdmac could not be started: Q:\\PICS\\CAT.MAC is on a drive that is not "
       "mapped."},
  };
  for (const Case& c : cases) {
    started.clear();
    scripted.ClearRecords();
    win::SetArgvExecHook([&](const std::vector<std::string>& argv, int show) {
      started.push_back({argv, show});
      if (!IsReader(argv)) return 33;
      const std::string says = c.says;
      if (!says.empty()) {
        EXPECT_EQ(write(2, says.data(), says.size()), static_cast<ssize_t>(says.size()));
      }
      return c.status;
    });
    RunDialog([&](HWND d) {
      user::Click(d, IDC_INPUT_MAC);
      Choose(d, c.file);
      user::Click(d, IDC_OUTPUT_BMP);
      user::Type(d, IDC_OUTPUT_FILE, "C:\\PICS\\CAT.BMP");
      user::Click(d, IDC_START_CONVERSION);
      // The conversion is over all the same.
      EXPECT_TRUE(Enabled(d, IDC_OUTPUT_PCX));
      EXPECT_TRUE(Enabled(d, IDC_SELECT_INPUT));
    });
    for (const Started& s : started) EXPECT_TRUE(IsReader(s.argv)) << s << " after " << c.reason;
    std::vector<BoxSeen> boxes = Boxes(scripted);
    // Choosing a file whose extension is .MAC with .MAC input shows no
    // warning, so the reason is the only box.
    const std::vector<BoxSeen> expected = {{c.reason, "ERROR", false}};
    EXPECT_EQ(boxes, expected);
  }
}

// Stand-ins started for real, detached: each logs its arguments one a line
// into a log of its own beside it.
TEST_F(RunConversionTest, TheConvertersAndTheViewerGetNamesWithBlanksAsOneArgumentEach) {
  win::SetArgvExecHook(nullptr);
  std::strcpy(program.ProductDir, "C:\\MY APPS");
  const std::string programs = dir_ / "MY APPS/programs/";
  for (const char* name : {"rdmac", "wrbmp", "peekr.exe"}) {
    win::testing::WriteFile(programs + name,
                            "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                            "mv \"$0.part\" \"$0.log\"\n");
    chmod((programs + name).c_str(), 0755);
  }
  // The log of a detached program, once it is there (at most ten seconds).
  const auto await = [](const std::string& log) {
    for (int i = 0; i < 1000 && !win::testing::Exists(log); ++i) {
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return win::testing::Exists(log) ? win::testing::ReadFile(log) : std::string();
  };
  RunDialog([&](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    Choose(d, "C:\\MY PICS\\CAT ONE.MAC");
    user::Click(d, IDC_OUTPUT_BMP);
    user::Click(d, IDC_START_CONVERSION);
    user::Click(d, IDC_INPUT_PCX);  // enables View Output File
    user::Click(d, IDC_VIEW_OUTPUT);
  });
  const std::string temp = dir_ / "MY APPS/temp.bit";
  EXPECT_EQ(await(programs + "rdmac.log"), temp + "\n" + (dir_ / "MY PICS/CAT ONE.MAC") + "\n");
  EXPECT_EQ(await(programs + "wrbmp.log"), temp + "\n" + (dir_ / "MY PICS/CAT ONE.BMP") + "\n");
  EXPECT_EQ(await(programs + "peekr.exe.log"), (dir_ / "MY PICS/CAT ONE.BMP") + "\n");
}

}  // namespace
}  // namespace pixforge
