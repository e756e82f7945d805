#include "platform/dialog/scripted/scripted_frontend.h"

#include <gtest/gtest.h>

#include <cstring>

namespace win {
namespace {

class ScriptedFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFrontEnd(&frontEnd_); }
  void TearDown() override { SetFrontEnd(previous_); }
  ScriptedFrontEnd frontEnd_;
  FrontEnd* previous_ = nullptr;
};

TEST_F(ScriptedFrontEndTest, RecordsBoxesAndAnswersFromTheQueue) {
  frontEnd_.QueueAnswer(IDYES);
  Window owner;
  EXPECT_EQ(MessageBox(&owner, "File X exists. Overwrite it?", "STATUS", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Again?", "STATUS", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Status", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Go on?", nullptr, MB_OKCANCEL), IDOK);

  const auto& boxes = frontEnd_.boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].owner, &owner);
  EXPECT_EQ(boxes[0].text, "File X exists. Overwrite it?");
  EXPECT_EQ(boxes[0].caption, "STATUS");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes[0].answer, IDYES);
  EXPECT_EQ(boxes[1].answer, IDNO);
  EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes[2].caption, "Status");
  EXPECT_EQ(boxes[3].caption, "Error") << "a box without caption shows \"Error\"";
}

TEST_F(ScriptedFrontEndTest, FileDialogsAreRecordedAndAnsweredFromTheQueue) {
  frontEnd_.QueueFile("/docs/manual.ide");
  frontEnd_.QueueFile(std::nullopt);
  frontEnd_.QueueFile("/a/name/too/long/for/the/buffer.ide");

  static const char kFilter[] = "Pictures\0*.PCX\0All\0*.*\0";
  char file[20];
  OPENFILENAME ofn{};
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Select IDE File";
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;

  std::strcpy(file, "*.IDE");
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "/docs/manual.ide");

  std::strcpy(file, "*.LST");
  EXPECT_FALSE(GetOpenFileName(&ofn));  // cancelled
  EXPECT_STREQ(file, "*.LST");
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "a name is never cut to fit";
  EXPECT_STREQ(file, "*.LST");
  EXPECT_FALSE(GetOpenFileName(&ofn));  // queue empty: cancel

  const auto& dialogs = frontEnd_.fileDialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[0].title, "Select IDE File");
  EXPECT_EQ(dialogs[0].pattern, "*.IDE");
  EXPECT_EQ(dialogs[0].flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST));
  EXPECT_EQ(dialogs[0].filter, (std::vector<std::string>{"Pictures", "*.PCX", "All", "*.*"}));
  EXPECT_EQ(dialogs[1].pattern, "*.LST");
}

TEST_F(ScriptedFrontEndTest, DialogWithoutScriptEndsAtOnce) {
  static constexpr ControlTemplate kControls[] = {
      {IDOK, ControlKind::DefPushButton, "OK", 0, 0, 40, 14, 0}};
  static constexpr DialogTemplate kTemplate{"EMPTY", "", 0, 0, 50, 20, 0, nullptr, 0, kControls};
  auto proc = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return TRUE; };
  EXPECT_EQ(DialogBox(nullptr, kTemplate, nullptr, proc), -2);
  ASSERT_EQ(frontEnd_.endedDialogs().size(), 1u);
  EXPECT_EQ(frontEnd_.endedDialogs()[0].name, "EMPTY");
}

}  // namespace
}  // namespace win
