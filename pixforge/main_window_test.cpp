// The program entry and the hidden main window: the product directory from
// WIN.INI, the dialog opened from the message loop, the program's end with
// the dialog's, and the menu commands.
#include "pixforge/main_window.h"

#include <gtest/gtest.h>

#include <string>

#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/reset_state.h"
#include "pixforge/resources.h"
#include "platform/dialog.h"
#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/exec.h"
#include "platform/test_support.h"
#include "platform/window.h"

namespace pixforge {
namespace {

using win::HWND;
namespace user = win::user;

// Runs the real WinMain against a scripted front end and a WIN.INI in a temporary directory.
// Commands the dialog would start are recorded in started instead. Each test queues its scripts
// before calling Start, because Start returns only after the program has ended.
class PixforgeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindows();
    ResetState();
    // The former front end is kept so that TearDown can put it back for later tests.
    previous_ = win::SetFrontEnd(&scripted);
    win::SetExecHook([this](const std::string& command, int) {
      started.push_back(command);
      return 33;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    win::SetExecHook(nullptr);
    win::SetFrontEnd(previous_);
    win::ResetWindows();
  }

  void WriteIni(const std::string& text) { win::testing::WriteFile(ini_, text); }

  int Start(win::HINSTANCE previous = nullptr) {
    return WinMain(&instance_, previous, "", 1);
  }

  // Members are initialised in the order they are declared: the path in ini_ needs dir_, and
  // scopedIni_ needs ini_.
  win::testing::TempDir dir_;
  std::string ini_ = dir_ / "win.ini";
  win::testing::ScopedWinIni scopedIni_{ini_};
  win::ScriptedFrontEnd scripted;
  std::vector<std::string> started;
  int instance_ = 0;

 private:
  win::FrontEnd* previous_ = nullptr;
};

TEST_F(PixforgeStartTest, WithoutAProductDirectoryTheProgramEndsSilently) {
  const char* inis[] = {
      "",                                // no WIN.INI content at all
      "[Drives]\nC=/tmp\n",              // no zuva section
      "[zuva]\nother=1\n",               // no appldir
      "[ZUVA]\nApplDir=\n",              // empty
  };
  for (const char* text : inis) {
    WriteIni(text);
    // No dialog is expected. Should one open, this script would end it and the check on
    // endedDialogs would catch it.
    scripted.AddScript([](HWND d) { user::Click(d, IDC_EXIT); });
    EXPECT_EQ(Start(), 0) << text;
    EXPECT_TRUE(scripted.endedDialogs().empty()) << text;
    EXPECT_TRUE(scripted.boxes().empty()) << text;
    // Registered classes are cleared so that the next round can again start as a first copy.
    win::ResetWindows();
  }
}

TEST_F(PixforgeStartTest, TheDialogOpensAndTheProgramEndsWithIt) {
  // Drive C is mapped to the temporary directory. The section and key are in capitals with spaces
  // around the equals sign, and must still be found.
  WriteIni("[Drives]\nC=" + dir_.path() + "\n[ZUVA]\nAPPLDIR = C:\\APPS\n");
  win::ReloadDriveMap();
  scripted.AddScript([](HWND d) {
    EXPECT_EQ(d->tmpl, &GraphicsCnvBox());
    EXPECT_NE(d->owner, nullptr);  // the hidden main window
    user::Type(d, IDC_OUTPUT_FILE, "C:\\PICS\\CAT.BMP");
    user::Click(d, IDC_VIEW_OUTPUT);
    user::Click(d, IDC_EXIT);
  });
  EXPECT_EQ(Start(), 0);
  ASSERT_EQ(scripted.endedDialogs().size(), 1u);
  EXPECT_EQ(scripted.endedDialogs()[0].name, "GraphicsCnvBox");
  EXPECT_EQ(scripted.endedDialogs()[0].result, 1);
  EXPECT_STREQ(program.ProductDir, "C:\\APPS");
  ASSERT_EQ(started.size(), 1u);
  // The picture's name has been turned into its native path under the mapped drive, while the
  // program's name stays as it was built from the product directory.
  EXPECT_EQ(started[0], "C:\\APPS\\programs\\peekr.exe " + dir_ / "PICS/CAT.BMP");
}

TEST_F(PixforgeStartTest, ASecondCopyDoesNotRegisterTheClassAgain) {
  WriteIni("[zuva]\nappldir=C:\\APPS\n");
  scripted.AddScript([](HWND d) { user::Click(d, IDC_EXIT); });
  scripted.AddScript([](HWND d) { user::Click(d, IDC_EXIT); });
  EXPECT_EQ(Start(), 0);
  int second = 0;
  // A non-null previous instance makes WinMain skip RegisterClass and use the class the first run
  // left behind.
  EXPECT_EQ(WinMain(&second, &instance_, "", 7), 0);
  EXPECT_EQ(scripted.endedDialogs().size(), 2u);
  // A copy that believes itself the first fails to register and ends.
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(scripted.endedDialogs().size(), 2u);
}

// The 67 characters fill the buffer, so ReadProductDir reads again with more room: 67 both times
// means the value is whole. With the added X the first read gives 67 and the second 68, so the
// value is refused and the buffer emptied.
TEST_F(PixforgeStartTest, AProductDirectoryIsTakenUpTo67CharactersAndNeverCut) {
  const std::string fits = "C:\\" + std::string(64, 'D');
  WriteIni("[zuva]\nappldir=" + fits + "\n");
  scripted.AddScript([](HWND d) { user::Click(d, IDC_EXIT); });
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(program.ProductDir, fits);
  EXPECT_EQ(scripted.endedDialogs().size(), 1u);

  win::ResetWindows();
  scripted.ClearRecords();
  WriteIni("[zuva]\nappldir=" + fits + "X\n");
  EXPECT_EQ(Start(), 1);
  EXPECT_TRUE(scripted.endedDialogs().empty());
  ASSERT_EQ(scripted.boxes().size(), 1u);
  EXPECT_EQ(scripted.boxes()[0].caption, "ERROR");
  EXPECT_STREQ(program.ProductDir, "");
}

// Calls the window procedure directly, without WinMain or its loop, so the messages it posts stay
// in the queue for the test to fetch.
TEST_F(PixforgeStartTest, MenuCommands) {
  win::Window window;  // stands for the hidden main window
  window.isDialog = false;
  HWND main = &window;
  win::MSG msg{};

  // About: OK and Escape both end the box with 1.
  scripted.AddScript([](HWND d) {
    EXPECT_EQ(d->tmpl, &AboutBox());
    EXPECT_EQ(win::ScriptedFrontEnd::FocusId(d), win::IDOK);
    user::Click(d, win::IDOK);
  });
  scripted.AddScript([](HWND d) { user::Cancel(d); });
  EXPECT_EQ(MAINWNDPROC(main, win::WM_COMMAND, IDM_ABOUT, 0), 0);
  EXPECT_EQ(MAINWNDPROC(main, win::WM_COMMAND, IDM_ABOUT, 0), 0);
  ASSERT_EQ(scripted.endedDialogs().size(), 2u);
  EXPECT_EQ(scripted.endedDialogs()[0].result, 1);
  EXPECT_EQ(scripted.endedDialogs()[1].result, 1);

  // Convert opens the dialog again but does not end the program.
  scripted.AddScript([](HWND d) { user::Click(d, IDC_EXIT); });
  EXPECT_EQ(MAINWNDPROC(main, win::WM_COMMAND, IDM_CONVERT, 0), 0);
  EXPECT_EQ(scripted.endedDialogs().back().name, "GraphicsCnvBox");
  // The marker gives GetMessage something to return. Getting it back, with a true result, shows
  // that Convert did not leave a quit in its place, unlike WM_OPENCNVBOX.
  win::PostMessage(nullptr, win::WM_USER + 1, 0, 0);
  EXPECT_TRUE(win::GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, win::WM_USER + 1);

  // Exit ends the program.
  EXPECT_EQ(MAINWNDPROC(main, win::WM_COMMAND, IDM_EXIT, 0), 1);
  // A false result stands for WM_QUIT, and wParam holds the 0 given to PostQuitMessage; the 1
  // returned above is not the exit status.
  EXPECT_FALSE(win::GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<win::UINT>(win::WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);

  // Other commands do nothing.
  EXPECT_EQ(MAINWNDPROC(main, win::WM_COMMAND, 1234, 0), 0);
  win::PostMessage(nullptr, win::WM_USER + 2, 0, 0);
  EXPECT_TRUE(win::GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, win::WM_USER + 2);
}

}  // namespace
}  // namespace pixforge
