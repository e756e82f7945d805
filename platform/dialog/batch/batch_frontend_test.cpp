#include "platform/dialog/batch/batch_frontend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace win {
namespace {

TEST(FormatBoxLine, OneEntryPerBox) {
  struct Case {
    const char* text;
    const char* line;
  };
  static constexpr Case kCases[] = {
      {"Could not open domain list file", "ERROR: Could not open domain list file\n"},
      {"", "ERROR: \n"},
      {"one\r\ntwo\rthree\nfour", "ERROR: one\n  two\n  three\n  four\n"},
      {"one\r\n\r\ntwo", "ERROR: one\n\n  two\n"},
      {"trailing\r\n", "ERROR: trailing\n"},
      {"%s%n %d", "ERROR: %s%n %d\n"},  // text, never a format
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatBoxLine("ERROR", c.text), c.line) << c.text;
}

TEST(BatchFrontEnd, WritesBoxesAndAnswersAsTold) {
  for (const bool yes : {false, true}) {
    std::ostringstream out;
    BatchFrontEnd frontEnd(nullptr, yes, out);
    FrontEnd* previous = SetFrontEnd(&frontEnd);
    EXPECT_EQ(MessageBox(nullptr, "File A.LNK exists. Overwrite it?", "STATUS", MB_YESNO),
              yes ? IDYES : IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Done", "Status", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Go on?", "Status", MB_OKCANCEL), IDOK);
    SetFrontEnd(previous);

    EXPECT_EQ(out.str(),
              "STATUS: File A.LNK exists. Overwrite it?\nStatus: Done\nStatus: Go on?\n");
    EXPECT_EQ(frontEnd.BoxCount(), 3u);
    EXPECT_TRUE(frontEnd.ShownWithCaption("STATUS"));
    EXPECT_FALSE(frontEnd.ShownWithCaption("ERROR"));
    EXPECT_FALSE(frontEnd.ShownWithCaption("status")) << "captions are compared exactly";
  }
}

TEST(BatchFrontEnd, ACaptionLeftOutIsAnsweredAndCountedButNotWritten) {
  std::ostringstream out;
  BatchFrontEnd frontEnd(nullptr, true, out);
  frontEnd.LeaveOut("Status");
  FrontEnd* previous = SetFrontEnd(&frontEnd);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Status", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Replace?", "Status", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Cannot open output file", "ERROR", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Said", "STATUS", MB_OK), IDOK);  // another caption
  SetFrontEnd(previous);
  EXPECT_EQ(out.str(), "ERROR: Cannot open output file\nSTATUS: Said\n");
  EXPECT_EQ(frontEnd.BoxCount(), 4u);
  EXPECT_TRUE(frontEnd.ShownWithCaption("Status"));
}

TEST(BatchFrontEnd, FilesComeFromTheQueue) {
  std::ostringstream out;
  BatchFrontEnd frontEnd(nullptr, false, out);
  frontEnd.QueueFile("/docs/a.ide");
  char file[64] = "*.IDE";
  OPENFILENAME ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  EXPECT_TRUE(frontEnd.ChooseFile(&ofn));
  EXPECT_STREQ(file, "/docs/a.ide");
  EXPECT_FALSE(frontEnd.ChooseFile(&ofn));
  EXPECT_TRUE(out.str().empty());
}

constexpr ControlTemplate kInner[] = {{IDOK, ControlKind::DefPushButton, "OK", 0, 0, 40, 14, 0}};
constexpr DialogTemplate kInnerTemplate{"INNER", "", 0, 0, 50, 20, 0, nullptr, 0, kInner};
constexpr ControlTemplate kOuter[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 0, 0, 40, 14, 0},
    {100, ControlKind::PushButton, "Nested", 0, 20, 40, 14, 0},
};
constexpr DialogTemplate kOuterTemplate{"OUTER", "", 0, 0, 50, 40, 0, nullptr, 0, kOuter};

int nestedResult = 0;

BOOL OuterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return TRUE;
  if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
  if (LOWORD(wParam) == 100)
    nestedResult = DialogBox(nullptr, kInnerTemplate, dialog,
                             [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return TRUE; });
  return TRUE;
}

TEST(BatchFrontEnd, TheDriverWorksTheDialogAndABatchRunNeverHangs) {
  struct Case {
    bool clickOk;
    int result;
  };
  for (const Case c : {Case{true, 1}, Case{false, -2}}) {
    int driven = 0;
    std::ostringstream out;
    BatchFrontEnd frontEnd(
        [&](HWND d) {
          ++driven;
          nestedResult = 0;
          user::Click(d, 100);  // a nested dialog has no driver: it ends at once
          EXPECT_EQ(nestedResult, -2);
          if (c.clickOk) user::Click(d, IDOK);
        },
        false, out);
    FrontEnd* previous = SetFrontEnd(&frontEnd);
    EXPECT_EQ(DialogBox(nullptr, kOuterTemplate, nullptr, OuterProc), c.result);
    SetFrontEnd(previous);
    EXPECT_EQ(driven, 1);
  }
}

TEST(MessageBoxWithoutFrontEnd, GoesToStandardErrorAndSaysNo) {
  FrontEnd* previous = SetFrontEnd(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "STATUS", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Status", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "STATUS: Overwrite?\nStatus: Done\n");
  char file[8] = "*.IDE";
  OPENFILENAME ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  SetFrontEnd(previous);
}

}  // namespace
}  // namespace win
