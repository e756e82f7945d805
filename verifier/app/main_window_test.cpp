// Program entry and the hidden main window.
#include "verifier/app/main_window.h"

#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/window.h"
#include "verifier/app/app_fixture.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"

namespace app {
namespace {

class MainWindowTest : public testing::AppTest {
 protected:
  // A dialog script that notes what the settings were when it opened.
  win::ScriptedFrontEnd::Script ExitAndNoteApplDir(std::string* applDir) {
    return [applDir](win::HWND dialog) {
      *applDir = settings.ApplDir;
      win::user::Click(dialog, IDC_EXIT);
    };
  }
  int Entry(win::HINSTANCE previous) { return VerifierMain(&instance_, previous, "", 1); }
  int instance_ = 0;
};

TEST_F(MainWindowTest, TheDialogOpensFromTheQueueOnceTheSettingsAreRead) {
  settings = Settings{};
  std::string applDir;
  frontEnd_.AddScript(ExitAndNoteApplDir(&applDir));
  EXPECT_EQ(Entry(nullptr), 0);
  EXPECT_EQ(applDir, "Z:");
  ASSERT_EQ(frontEnd_.endedDialogs().size(), 1u);
  EXPECT_EQ(frontEnd_.endedDialogs()[0].name, "VERIFYDLG");
  EXPECT_EQ(frontEnd_.endedDialogs()[0].result, 1);
}

TEST_F(MainWindowTest, SettingsThatEndTheProgramKeepTheDialogClosed) {
  win::testing::WriteFile(Path("win.ini"), "[windows]\nload=\n");
  frontEnd_.AddScript([](win::HWND dialog) { win::user::Click(dialog, IDC_EXIT); });
  EXPECT_EQ(Entry(nullptr), 0);
  EXPECT_TRUE(frontEnd_.endedDialogs().empty());
  ASSERT_EQ(frontEnd_.boxes().size(), 1u);
  EXPECT_EQ(frontEnd_.boxes()[0].caption, "FATAL ERROR");
}

TEST_F(MainWindowTest, OnlyTheFirstInstanceRegistersTheClass) {
  std::string first, second;
  frontEnd_.AddScript(ExitAndNoteApplDir(&first));
  frontEnd_.AddScript(ExitAndNoteApplDir(&second));
  EXPECT_EQ(Entry(nullptr), 0);
  // A second instance finds the class registered and runs too.
  EXPECT_EQ(Entry(&instance_), 0);
  EXPECT_EQ(frontEnd_.endedDialogs().size(), 2u);
  EXPECT_EQ(second, "Z:");
  // Registering the class again fails, and that instance ends at once.
  frontEnd_.AddScript([](win::HWND dialog) { win::user::Click(dialog, IDC_EXIT); });
  EXPECT_EQ(Entry(nullptr), 0);
  EXPECT_EQ(frontEnd_.endedDialogs().size(), 2u);
}

TEST_F(MainWindowTest, TheMenuCommandRunsTheDialogAndDestructionQuits) {
  std::string applDir;
  frontEnd_.AddScript(ExitAndNoteApplDir(&applDir));
  ASSERT_EQ(Entry(nullptr), 0);
  const win::HWND window = mainWindow.window;
  ASSERT_NE(window, nullptr);

  // Verify Links runs the dialog and does not end the program.
  frontEnd_.AddScript([](win::HWND dialog) { win::user::Click(dialog, IDC_EXIT); });
  EXPECT_EQ(win::SendMessage(window, win::WM_COMMAND, IDM_VERIFYLINKS, 0), 0);
  EXPECT_EQ(frontEnd_.endedDialogs().size(), 2u);
  // Other commands are the default handling's: no dialog.
  win::SendMessage(window, win::WM_COMMAND, IDM_VERIFYLINKS + 1, 0);
  EXPECT_EQ(frontEnd_.endedDialogs().size(), 2u);

  const win::UINT probe = win::WM_USER + 7;
  win::PostMessage(window, probe, 0, 0);
  win::MSG msg{};
  EXPECT_TRUE(win::GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, probe);

  // Closing destroys the window (default handling), which posts the quit.
  win::SendMessage(window, win::WM_CLOSE, 0, 0);
  win::PostMessage(nullptr, probe, 0, 0);
  EXPECT_FALSE(win::GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<win::UINT>(win::WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
}  // namespace app
