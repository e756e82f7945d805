// View Output File, Edit IDE File, Goto ZUVA Author and Help: what each
// program is given, recorded at the start, and what really arrives in a
// program started for real.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "verifier/app/app_fixture.h"
#include "verifier/app/resources.h"
#include "verifier/app/start_verify.h"
#include "verifier/checks/report.h"

namespace app {
namespace {

using Argv = std::vector<std::string>;
using win::testing::Exists;
using win::testing::ReadFile;

const std::string Kompo = "Z:/programs/kompo.exe";
const std::string HelpDocument = ZUVA_SOURCE_DIR "/product/help/xrefscan.ide";

class LaunchCommandsTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const char* visual = getenv("VISUAL");
    hadVisual_ = visual != nullptr;
    if (hadVisual_) savedVisual_ = visual;
    unsetenv("VISUAL");
    win::SetArgvExecHook([this](const Argv& argv, int show) {
      started_.push_back(argv);
      EXPECT_EQ(show, win::SW_SHOWNORMAL);
      return refused_.count(argv[0]) != 0 ? 2 : 33;
    });
  }
  void TearDown() override {
    win::SetArgvExecHook(nullptr);
    hadVisual_ ? setenv("VISUAL", savedVisual_.c_str(), 1) : unsetenv("VISUAL");
    AppTest::TearDown();
  }

  std::vector<Argv> started_;
  std::set<std::string> refused_;  // programs that are not found
  std::string savedVisual_;
  bool hadVisual_ = false;
};

// A front end that hands the terminal over: the scripted one, with the
// editors' exit statuses taken from a queue (-1: could not be started).
class HandingOverFrontEnd final : public win::FrontEnd {
 public:
  explicit HandingOverFrontEnd(win::ScriptedFrontEnd& boxes) : boxes_(boxes) {}
  void RunDialog(win::HWND dialog) override { boxes_.RunDialog(dialog); }
  int ShowMessageBox(win::HWND owner, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    return boxes_.ShowMessageBox(owner, text, caption, type);
  }
  win::BOOL ChooseFile(win::OPENFILENAME* ofn) override { return boxes_.ChooseFile(ofn); }
  int RunInForeground(const Argv& argv) override {
    ran.push_back(argv);
    const int status = statuses.empty() ? 0 : statuses.front();
    if (!statuses.empty()) statuses.erase(statuses.begin());
    return status;
  }
  std::vector<int> statuses;
  std::vector<Argv> ran;

 private:
  win::ScriptedFrontEnd& boxes_;
};

TEST_F(LaunchCommandsTest, TheEditorGetsTheReportOrTheDocumentAsOneNativeName) {
  const std::string report = Write("Out/r.lnk", "");
  const std::string doc = Write("Docs/A.IDE", "");
  RunDialog([&](win::HWND dialog) {
    // The field's upper-case style changes what is typed; the editor still
    // gets the file as it is spelled on disk.
    win::user::Type(dialog, IDC_OUTPUTFILE, Path("out/r.lnk").c_str());
    win::user::Click(dialog, IDC_VIEWOUTPUT);  // EDITOR unset
    setenv("EDITOR", " \t", 1);
    win::user::Click(dialog, IDC_VIEWOUTPUT);  // blanks alone count as unset
    setenv("EDITOR", "code  -w", 1);
    win::user::Click(dialog, IDC_VIEWOUTPUT);  // options first, as written
    setenv("EDITOR", "vi", 1);

    // Nothing selected and nothing verified yet: the editor alone.
    win::user::Click(dialog, IDC_EDITIDE);
    AddAndSelect(dialog, Path("docs/a.ide"));
    win::user::Click(dialog, IDC_EDITIDE);
    EXPECT_EQ(checks::report.CurrentIdeFile, Path("docs/a.ide")) << "kept as listed";
    win::user::Select(dialog, IDC_FILELIST, -1);
    win::user::Click(dialog, IDC_EDITIDE);  // the name last edited
    // A drive that is not mapped names no file: nothing is started.
    AddAndSelect(dialog, "Q:\\DOCS\\A.IDE");
    win::user::Click(dialog, IDC_EDITIDE);
    win::SetDlgItemText(dialog, IDC_OUTPUTFILE, "Q:\\R.LNK");
    win::user::Click(dialog, IDC_VIEWOUTPUT);
    win::user::Click(dialog, IDC_EXIT);
  });
  EXPECT_EQ(started_, (std::vector<Argv>{{"write.exe", report},
                                         {"write.exe", report},
                                         {"code", "-w", report},
                                         {"vi"},
                                         {"vi", doc},
                                         {"vi", doc}}));
  EXPECT_TRUE(commands_.empty()) << "nothing went over as a command line";
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

// VISUAL is read before EDITOR; with neither, write.exe and then
// sensible-editor are tried, and only an editor that none could start is
// reported.
TEST_F(LaunchCommandsTest, VisualBeforeEditorAndTheDefaultEditorsInTurn) {
  const std::string report = Write("r.lnk", "");
  struct Case {
    const char* visual;
    const char* editor;
    std::set<std::string> refused;
    std::vector<Argv> started;
    std::string box;  // "" for none
  };
  const std::vector<Case> cases = {
      {"vim -f", "nano", {}, {{"vim", "-f", report}}, ""},
      {" ", "nano", {}, {{"nano", report}}, ""},
      {nullptr, nullptr, {}, {{"write.exe", report}}, ""},
      {nullptr, nullptr, {"write.exe"}, {{"write.exe", report}, {"sensible-editor", report}}, ""},
      {nullptr,
       nullptr,
       {"write.exe", "sensible-editor"},
       {{"write.exe", report}, {"sensible-editor", report}},
       "The editor write.exe or sensible-editor could not be started."},
      {"gone", "nano", {"gone"}, {{"gone", report}}, "The editor gone could not be started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("VISUAL ") + (c.visual != nullptr ? c.visual : "unset"));
    c.visual != nullptr ? setenv("VISUAL", c.visual, 1) : unsetenv("VISUAL");
    c.editor != nullptr ? setenv("EDITOR", c.editor, 1) : unsetenv("EDITOR");
    refused_ = c.refused;
    started_.clear();
    const std::size_t boxesBefore = frontEnd_.boxes().size();
    RunDialog([&](win::HWND dialog) {
      win::SetDlgItemText(dialog, IDC_OUTPUTFILE, report.c_str());
      win::user::Click(dialog, IDC_VIEWOUTPUT);
      win::user::Click(dialog, IDC_EXIT);
    });
    EXPECT_EQ(started_, c.started);
    const auto& boxes = frontEnd_.boxes();
    if (c.box.empty()) {
      EXPECT_EQ(boxes.size(), boxesBefore);
    } else {
      ASSERT_EQ(boxes.size(), boxesBefore + 1);
      EXPECT_EQ(boxes.back().text, c.box);
      EXPECT_EQ(boxes.back().caption, "View Output File");
    }
  }
}

// An editor that had the terminal and ended with a failure is reported,
// one that ended well is not; the authoring program runs on detached, and
// only a start that failed is reported.
TEST_F(LaunchCommandsTest, AnEditorThatFailedAndAnAuthoringProgramThatDidNotStartAreReported) {
  const std::string doc = Write("a.ide", "");
  setenv("EDITOR", "vi", 1);
  HandingOverFrontEnd handingOver(frontEnd_);
  handingOver.statuses = {0, 3, 130, -1};
  win::SetFrontEnd(&handingOver);
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, doc);
    for (int i = 0; i < 4; ++i) win::user::Click(dialog, IDC_EDITIDE);
    refused_ = {Kompo};
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    win::user::Click(dialog, IDC_EXIT);
  });
  win::SetFrontEnd(&frontEnd_);
  EXPECT_EQ(handingOver.ran, std::vector<Argv>(4, Argv{"vi", doc}));
  std::vector<std::string> texts;
  for (const auto& box : frontEnd_.boxes()) texts.push_back(box.caption + ": " + box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Edit IDE File: The editor vi ended with status 3.",
                       "Edit IDE File: The editor vi ended with status 130.",
                       "Edit IDE File: The editor vi could not be started.",
                       "Goto ZUVA Author: The authoring program " + Kompo +
                           " could not be started."}));
}

TEST_F(LaunchCommandsTest, TheAuthoringProgramGetsTheDocumentOrTheHelpAsOneNativeName) {
  const std::string doc = Write("My Docs/A.IDE", "");
  RunDialog([&](win::HWND dialog) {
    win::user::Click(dialog, IDC_GOTOAUTHOR);  // no document yet
    checks::report.CurrentIdeFile = testing::Normalized(doc);  // as a run leaves it
    win::user::Click(dialog, IDC_GOTOAUTHOR);         // Verifying Frame # empty
    win::SetDlgItemText(dialog, IDC_VERIFYING, "12");
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    // Choosing a mode empties the field again.
    win::user::Click(dialog, IDC_VERIFYONE);
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    win::user::Click(dialog, IDC_HELP);
    checks::report.CurrentIdeFile = "q:/docs/a.ide";
    win::user::Click(dialog, IDC_GOTOAUTHOR);  // no such drive: nothing
    win::user::Click(dialog, IDC_EXIT);
  });
  EXPECT_EQ(started_, (std::vector<Argv>{{Kompo, "-userid00001", "!"},
                                         {Kompo, "-userid00001", "!" + doc},
                                         {Kompo, "-userid00001", "!" + doc + "!#12"},
                                         {Kompo, "-userid00001", "!" + doc},
                                         {Kompo, "-userid00001", "!" + HelpDocument}}));
}

// A relative domain-list line names a file from its list's directory,
// before a run and after one (which leaves the document's own directory
// current and its name lower-cased).
TEST_F(LaunchCommandsTest, ARelativeListEntryArrivesAbsoluteFromItsList) {
  testing::DocShape shape;
  shape.frames = 2;
  const std::string doc = Write("Lists/Sub/My Doc.IDE", shape.Render());
  const std::string list = Write("Lists/docs.lst", "sub/my doc.ide\n");
  ASSERT_EQ(win::ChangeDirectory(dir_.path().c_str()), 0);
  RunDialog([&](win::HWND dialog) {
    frontEnd_.QueueFile(list);
    win::user::Click(dialog, IDC_ADDDOMAIN);
    win::user::Select(dialog, IDC_FILELIST, 0);
    win::user::Click(dialog, IDC_EDITIDE);
    win::user::Click(dialog, IDC_VERIFYONE);
    Verify(dialog);
    EXPECT_EQ(checks::report.CurrentIdeFile, "sub/my doc.ide");
    win::user::Select(dialog, IDC_FILELIST, -1);
    win::user::Click(dialog, IDC_EDITIDE);
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    win::user::Click(dialog, IDC_EXIT);
  });
  EXPECT_EQ(started_, (std::vector<Argv>{{"write.exe", doc},
                                         {"write.exe", doc},
                                         {Kompo, "-userid00001", "!" + doc + "!#1"}}));
}

// Programs started for real: a recorder stands in for the editor and logs
// its arguments one a line; like vi, it runs the shell command of an
// argument "+!COMMAND" first. The authoring program is the product's own
// stand-in, which takes exactly two arguments.
class RealLaunchTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    win::SetExecHook(nullptr);
    const char* home = getenv("HOME");
    savedHome_ = home != nullptr ? home : "";
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("ARGV_LOG", Path("argv.log").c_str(), 1);
    setenv("KOMPO_LOG", Path("kompo.log").c_str(), 1);
    Write("bin/editor",
          "#!/bin/sh\n"
          "for a in \"$@\"; do case $a in '+!'*) sh -c \"${a#+!}\" ;; esac; done\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGV_LOG.part\"\n"
          "mv \"$ARGV_LOG.part\" \"$ARGV_LOG\"\n");
    chmod(Path("bin/editor").c_str(), 0755);
  }
  void TearDown() override {
    setenv("HOME", savedHome_.c_str(), 1);
    unsetenv("ARGV_LOG");
    unsetenv("KOMPO_LOG");
    AppTest::TearDown();
  }

  // The detached program's log once it holds `lines` lines (at most ten
  // seconds), emptied for the next start.
  std::string Await(const std::string& name, int lines) {
    const std::string path = Path(name);
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      text = Exists(path) ? ReadFile(path) : std::string();
      int n = 0;
      for (char c : text) n += c == '\n';
      if (n >= lines) break;
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    unlink(path.c_str());
    return text;
  }

  std::string savedHome_;
};

TEST_F(RealLaunchTest, NamesArriveWholeAndNothingInThemIsRun) {
  const std::string report = Write("Out/My Report.LNK", "");
  const std::string list = Write("evil.lst", "/x/a.ide +!touch${IFS}$HOME/pw\n");
  testing::DocShape shape;
  shape.frames = 3;
  const std::string doc = Write("Docs/Guide Book.IDE", shape.Render());
  setenv("EDITOR", (Path("bin/editor") + " -w").c_str(), 1);
  RunDialog([&](win::HWND dialog) {
    win::user::Type(dialog, IDC_OUTPUTFILE, Path("out/my report.lnk").c_str());
    win::user::Click(dialog, IDC_VIEWOUTPUT);
    EXPECT_EQ(Await("argv.log", 2), "-w\n" + report + "\n");

    frontEnd_.QueueFile(list);
    win::user::Click(dialog, IDC_ADDDOMAIN);
    win::user::Select(dialog, IDC_FILELIST, 0);
    win::user::Click(dialog, IDC_EDITIDE);
    EXPECT_EQ(Await("argv.log", 2), "-w\n/x/a.ide +!touch${IFS}$HOME/pw\n");
    EXPECT_FALSE(Exists(Path("pw"))) << "the editor was handed a command";

    AddAndSelect(dialog, doc);
    win::user::Click(dialog, IDC_VERIFYONE);
    Verify(dialog);
    win::user::Click(dialog, IDC_GOTOAUTHOR);
    EXPECT_EQ(Await("kompo.log", 1), "-userid00001 !" + doc + "!#1\n")
        << "the stand-in logs \"rejected: ...\" for any but two arguments";
    win::user::Click(dialog, IDC_EXIT);
  });
}

}  // namespace
}  // namespace app
