// The verify dialog's commands, driven through DLGPROCVERIFY on the
// scripted front end.
#include "verifier/app/verify_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "verifier/app/app_fixture.h"
#include "verifier/app/resources.h"
#include "verifier/app/start_verify.h"
#include "verifier/checks/report.h"

namespace app {
namespace {

using Fe = win::ScriptedFrontEnd;

class VerifyDialogTest : public testing::AppTest {};

TEST_F(VerifyDialogTest, OpensWithItsInitialStateAndEndsOnlyThroughExit) {
  const int result = RunDialog([&](win::HWND dialog) {
    EXPECT_TRUE(Fe::Checked(dialog, IDC_VERIFYALL));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_VERIFYONE));
    EXPECT_TRUE(Fe::Checked(dialog, IDC_ERRORSONLY));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_ALLMESSAGES));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_APPEND));
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "");
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_REMOVE));
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_VIEWOUTPUT));
    EXPECT_TRUE(Fe::Items(dialog, IDC_FILELIST).empty());

    // Escape, the close box and commands of no control of ours change nothing.
    win::user::Cancel(dialog);
    EXPECT_FALSE(DLGPROCVERIFY(dialog, win::WM_COMMAND, win::MAKEWPARAM(9999, win::BN_CLICKED), 0));
    EXPECT_FALSE(DLGPROCVERIFY(dialog, win::WM_COMMAND, win::MAKEWPARAM(IDC_EXIT, 5), 0));
    EXPECT_FALSE(DLGPROCVERIFY(dialog, win::WM_CLOSE, 0, 0));
    EXPECT_FALSE(dialog->ended);

    // The report-mode buttons are automatic and exclusive.
    win::user::Click(dialog, IDC_ALLMESSAGES);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_ALLMESSAGES));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_ERRORSONLY));

    win::user::Click(dialog, IDC_EXIT);
    EXPECT_TRUE(dialog->ended);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

TEST(ProposedReportNameTest, CutsAtTheExtensionOfTheLastComponentOnly) {
  struct Case {
    const char* entry;
    const char* proposed;
  } cases[] = {
      {"C:\\DOCS\\MANUAL.IDE", "C:\\DOCS\\MANUAL.LNK"},
      {"C:\\DOCS.V2\\README", "C:\\DOCS.V2\\README.LNK"},
      {"/home/u/docs.v2/guide", "/home/u/docs.v2/guide.LNK"},
      {"/home/u/a.b.ide", "/home/u/a.b.LNK"},
      {"A:NAME", "A:NAME.LNK"},
      {"README", "README.LNK"},
      {"trailing.", "trailing.LNK"},
      {".ide", ".LNK"},
      {"", ".LNK"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProposedReportName(c.entry), c.proposed) << c.entry;
}

TEST_F(VerifyDialogTest, SelectionProposesTheReportUnlessAppendKeepsANamedOne) {
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, "C:\\DOCS\\MANUAL.IDE");
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "C:\\DOCS\\MANUAL.LNK");
    EXPECT_TRUE(Fe::Enabled(dialog, IDC_REMOVE));

    // Start On Frame # goes back to 1 with every selection.
    win::user::Type(dialog, IDC_STARTFRAME, "7");
    AddAndSelect(dialog, "C:\\DOCS.V2\\README");
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "C:\\DOCS.V2\\README.LNK");
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "1");

    // Appending to a report already named keeps that name...
    win::user::Click(dialog, IDC_APPEND);
    AddAndSelect(dialog, "C:\\OTHER\\B.IDE");
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "C:\\DOCS.V2\\README.LNK");

    // ...but an empty field still gets the proposal.
    win::user::Type(dialog, IDC_OUTPUTFILE, "");
    win::user::Select(dialog, IDC_FILELIST, 0);
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "C:\\DOCS\\MANUAL.LNK");

    // Typing goes through the upper-case style.
    win::user::Type(dialog, IDC_OUTPUTFILE, "c:/out/report.lnk");
    EXPECT_EQ(Fe::Text(dialog, IDC_OUTPUTFILE), "C:/OUT/REPORT.LNK");
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(VerifyDialogTest, VerifyOneFrameAppendsAndVerifyAllRestoresTheUsersChoice) {
  RunDialog([&](win::HWND dialog) {
    // One Frame turns Append on by itself; All Frames turns it off again.
    win::SetDlgItemText(dialog, IDC_VERIFYING, "4");
    win::user::Click(dialog, IDC_VERIFYONE);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_VERIFYONE));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_VERIFYALL));
    EXPECT_TRUE(Fe::Checked(dialog, IDC_APPEND));
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");

    // Clicking the selected button again does nothing.
    win::user::Type(dialog, IDC_STARTFRAME, "5");
    win::user::Click(dialog, IDC_VERIFYONE);
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "5");
    EXPECT_TRUE(Fe::Checked(dialog, IDC_APPEND));

    win::SetDlgItemText(dialog, IDC_VERIFYING, "5");
    win::user::Click(dialog, IDC_VERIFYALL);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_VERIFYALL));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_VERIFYONE));
    EXPECT_FALSE(Fe::Checked(dialog, IDC_APPEND));
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "1");
    EXPECT_EQ(Fe::Text(dialog, IDC_VERIFYING), "");

    win::user::Type(dialog, IDC_STARTFRAME, "3");
    win::user::Click(dialog, IDC_VERIFYALL);
    EXPECT_EQ(Fe::Text(dialog, IDC_STARTFRAME), "3");

    // Append checked with the user's own click survives the round trip.
    win::user::Click(dialog, IDC_APPEND);
    EXPECT_TRUE(dialogState.AppendChosen);
    win::user::Click(dialog, IDC_VERIFYONE);
    EXPECT_TRUE(dialogState.AppendChosen);
    win::user::Click(dialog, IDC_VERIFYALL);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_APPEND));

    // In One Frame mode the user turns Append off and on again: now it is
    // the user's choice and stays.
    win::user::Click(dialog, IDC_APPEND);  // off
    win::user::Click(dialog, IDC_VERIFYONE);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_APPEND));
    EXPECT_FALSE(dialogState.AppendChosen);
    win::user::Click(dialog, IDC_APPEND);  // off
    EXPECT_FALSE(Fe::Checked(dialog, IDC_APPEND));
    win::user::Click(dialog, IDC_APPEND);  // on, by the user
    win::user::Click(dialog, IDC_VERIFYALL);
    EXPECT_TRUE(Fe::Checked(dialog, IDC_APPEND));
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(VerifyDialogTest, AddIdeFileAsksForAnExistingFileAndAddsWhatWasChosen) {
  RunDialog([&](win::HWND dialog) {
    frontEnd_.QueueFile(std::string("/docs/a.ide"));
    frontEnd_.QueueFile(std::nullopt);  // cancelled
    frontEnd_.QueueFile(std::string("/docs/a.ide"));
    for (int i = 0; i < 3; ++i) win::user::Click(dialog, IDC_ADDIDE);
    EXPECT_EQ(Fe::Items(dialog, IDC_FILELIST),
              (std::vector<std::string>{"/docs/a.ide", "/docs/a.ide"}));
    // Adding selects nothing.
    EXPECT_EQ(Fe::Selection(dialog, IDC_FILELIST), -1);
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_REMOVE));
    win::user::Click(dialog, IDC_EXIT);
  });
  ASSERT_EQ(frontEnd_.fileDialogs().size(), 3u);
  const auto& fileDialog = frontEnd_.fileDialogs()[0];
  EXPECT_EQ(fileDialog.title, "Select IDE File");
  EXPECT_EQ(fileDialog.pattern, "*.IDE");
  EXPECT_EQ(fileDialog.initialDir, "");  // the current directory
  EXPECT_TRUE(fileDialog.filter.empty());
  EXPECT_EQ(fileDialog.flags, win::OFN_HIDEREADONLY | win::OFN_FILEMUSTEXIST);
  EXPECT_NE(fileDialog.owner, nullptr);
}

TEST_F(VerifyDialogTest, DomainListLinesBecomeEntriesInPiecesOf67Characters) {
  WriteWinIni("DOCS=C:/ZUVA/docs\n");
  const std::string line80(80, 'x');
  const std::string list = Write("docs.lst",
                                 "a.ide\r\n"
                                 "\n"
                                 "$(DOCS)/b.ide\n"
                                 "$(NOKEY)/c.ide\n" +
                                     line80 + "\n" + "last.ide");
  RunDialog([&](win::HWND dialog) {
    frontEnd_.QueueFile(list);
    win::user::Click(dialog, IDC_ADDDOMAIN);
    EXPECT_EQ(Fe::Items(dialog, IDC_FILELIST),
              (std::vector<std::string>{"a.ide", "", "C:/ZUVA/docs/b.ide", "$(NOKEY)/c.ide",
                                        line80.substr(0, 67), line80.substr(67), "last.ide"}));
    win::user::Click(dialog, IDC_EXIT);
  });
  ASSERT_EQ(frontEnd_.fileDialogs().size(), 1u);
  EXPECT_EQ(frontEnd_.fileDialogs()[0].title, "Select Domain List");
  EXPECT_EQ(frontEnd_.fileDialogs()[0].pattern, "*.LST");
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

TEST_F(VerifyDialogTest, ADomainListThatCannotBeOpenedLeavesTheListAsItWas) {
  RunDialog([&](win::HWND dialog) {
    frontEnd_.QueueFile(std::string("/docs/a.ide"));
    win::user::Click(dialog, IDC_ADDIDE);
    frontEnd_.QueueFile(Path("missing.lst"));
    win::user::Click(dialog, IDC_ADDDOMAIN);
    EXPECT_EQ(Fe::Items(dialog, IDC_FILELIST), std::vector<std::string>{"/docs/a.ide"});
    // Cancelled: no box at all.
    win::user::Click(dialog, IDC_ADDDOMAIN);
    win::user::Click(dialog, IDC_EXIT);
  });
  ASSERT_EQ(frontEnd_.boxes().size(), 1u);
  EXPECT_EQ(frontEnd_.boxes()[0].text, "Could not open domain list file");
  EXPECT_EQ(frontEnd_.boxes()[0].caption, "ERROR");
  EXPECT_EQ(frontEnd_.boxes()[0].owner, nullptr);
}

TEST_F(VerifyDialogTest, RemoveFileDeletesTheSelectedEntryAndDisablesItself) {
  RunDialog([&](win::HWND dialog) {
    AddAndSelect(dialog, "/docs/a.ide");
    AddAndSelect(dialog, "/docs/b.ide");
    AddAndSelect(dialog, "/docs/c.ide");
    win::user::Select(dialog, IDC_FILELIST, 1);
    win::user::Click(dialog, IDC_REMOVE);
    EXPECT_EQ(Fe::Items(dialog, IDC_FILELIST),
              (std::vector<std::string>{"/docs/a.ide", "/docs/c.ide"}));
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_REMOVE));
    // Disabled, a click does nothing; enabled without a selection, it
    // only disables itself.
    win::user::Click(dialog, IDC_REMOVE);
    win::EnableDlgItem(dialog, IDC_REMOVE, win::TRUE);
    win::user::Click(dialog, IDC_REMOVE);
    EXPECT_EQ(Fe::Items(dialog, IDC_FILELIST).size(), 2u);
    EXPECT_FALSE(Fe::Enabled(dialog, IDC_REMOVE));
    win::user::Click(dialog, IDC_EXIT);
  });
}

TEST_F(VerifyDialogTest, TheUserNumberComesFromWinIniAsFiveDigits) {
  struct Case {
    const char* setting;
    const char* option;
  } cases[] = {
      {"XrefUserId=31415\n", "-userid31415"}, {"xrefuserid = 42\n", "-userid00042"},
      {"XrefUserId=123456\n", "-userid00001"}, {"XrefUserId=12a\n", "-userid00001"},
      {"XrefUserId=\n", "-userid00001"},       {"", "-userid00001"},
  };
  for (const Case& c : cases) {
    WriteWinIni(c.setting);
    commands_.clear();
    RunDialog([&](win::HWND dialog) {
      win::user::Click(dialog, IDC_HELP);
      win::user::Click(dialog, IDC_EXIT);
    });
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0], std::string("Z:/programs/kompo.exe ") + c.option +
                                " !" ZUVA_SOURCE_DIR "/product/help/xrefscan.ide")
        << c.setting;
  }
}

}  // namespace
}  // namespace app
