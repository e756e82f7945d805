// The control model, driven through a small dialog of its own.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/scripted/scripted_frontend.h"

namespace win {
namespace {

enum : int {
  kUpper = 10,     // upper case, scrolls
  kNarrow = 11,    // 13 units wide, does not scroll: 3 characters
  kReadOnly = 12,  // read-only, starts with "ro"
  kRadioA = 20,    // A B C | D E | (static) F
  kRadioB,
  kRadioC,
  kRadioD,
  kRadioE,
  kRadioF,
  kManualRadio1 = 30,  // checked by the procedure
  kManualRadio2 = 31,
  kIgnoredRadio = 32,  // the procedure never checks it
  kAutoCheck = 40,
  kManualCheck = 41,  // toggled by the procedure
  kNotifyList = 50,
  kQuietList = 51,
  kNested = 60,
  kDisabledButton = 61,
  kCounter = 62,  // the procedure writes progress into kUpper and the list
};

constexpr ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Group", 0, 0, 100, 100, 0},
    {-1, ControlKind::Static, "Name:", 2, 2, 20, 8, 0},
    {kUpper, ControlKind::Edit, "", 30, 2, 40, 12, ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER},
    {kNarrow, ControlKind::Edit, "", 30, 16, 13, 12, WS_BORDER},
    {kReadOnly, ControlKind::Edit, "ro", 30, 30, 20, 12, ES_READONLY | ES_AUTOHSCROLL},
    {kRadioA, ControlKind::AutoRadioButton, "A", 2, 40, 20, 10, WS_GROUP | WS_TABSTOP},
    {kRadioB, ControlKind::AutoRadioButton, "B", 2, 50, 20, 10, 0},
    {kRadioC, ControlKind::AutoRadioButton, "C", 2, 60, 20, 10, 0},
    {kRadioD, ControlKind::AutoRadioButton, "D", 30, 40, 20, 10, WS_GROUP},
    {kRadioE, ControlKind::AutoRadioButton, "E", 30, 50, 20, 10, 0},
    {-1, ControlKind::Static, "", 30, 60, 20, 10, 0},
    {kRadioF, ControlKind::AutoRadioButton, "F", 30, 70, 20, 10, 0},
    {kManualRadio1, ControlKind::RadioButton, "M1", 60, 40, 20, 10, 0},
    {kManualRadio2, ControlKind::RadioButton, "M2", 60, 50, 20, 10, 0},
    {kIgnoredRadio, ControlKind::RadioButton, "I", 60, 60, 20, 10, 0},
    {kAutoCheck, ControlKind::AutoCheckBox, "Auto", 2, 80, 40, 10, 0},
    {kManualCheck, ControlKind::CheckBox, "Manual", 2, 90, 40, 10, 0},
    {kNotifyList, ControlKind::ListBox, "", 100, 0, 60, 40, LBS_NOTIFY | WS_VSCROLL},
    {kQuietList, ControlKind::ListBox, "", 100, 40, 60, 40, 0},
    {kNested, ControlKind::PushButton, "&Nested", 100, 80, 40, 14, 0},
    {kDisabledButton, ControlKind::PushButton, "Off", 100, 95, 40, 14, WS_DISABLED},
    {kCounter, ControlKind::PushButton, "Count", 100, 110, 40, 14, 0},
    {IDOK, ControlKind::DefPushButton, "OK", 150, 110, 40, 14, WS_TABSTOP},
};

constexpr DialogTemplate kTemplate{"TESTDLG", "Test", 0, 0, 200, 130,
                                   DS_MODALFRAME | WS_CAPTION, "MS Sans Serif", 8, kControls};

constexpr ControlTemplate kInnerControls[] = {
    {-1, ControlKind::Static, "Inner", 0, 0, 40, 8, 0},
    {IDOK, ControlKind::DefPushButton, "OK", 0, 10, 40, 14, 0},
};
constexpr DialogTemplate kInnerTemplate{"INNERDLG", "Inner", 0, 0, 50, 30, 0, nullptr, 0,
                                        kInnerControls};

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the test procedures saw and how the initialization behaves.
struct ProcState {
  std::vector<Message> log;
  bool endAtInit = false;
  bool focusAtInit = false;    // put the focus on kNarrow and answer FALSE
  bool disableAtInit = false;  // disable kRadioA, the first tab stop
  int nestedResult = 0;
  std::vector<int> commands() const {
    std::vector<int> ids;
    for (const Message& m : log)
      if (m.message == WM_COMMAND) ids.push_back(static_cast<int>(m.wParam));
    return ids;
  }
} state;

BOOL InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, 5);
  return message == WM_INITDIALOG;
}

BOOL TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  state.log.push_back({message, wParam, lParam});
  if (message == WM_INITDIALOG) {
    if (state.endAtInit) EndDialog(dialog, 7);
    if (state.disableAtInit) EnableDlgItem(dialog, kRadioA, FALSE);
    if (state.focusAtInit) {
      SetDlgItemFocus(dialog, kNarrow);
      return FALSE;
    }
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      EndDialog(dialog, 1);
      break;
    case kManualRadio1:
    case kManualRadio2:
      CheckRadioButton(dialog, kManualRadio1, kManualRadio2, LOWORD(wParam));
      break;
    case kManualCheck:
      CheckDlgButton(dialog, kManualCheck, !IsDlgButtonChecked(dialog, kManualCheck));
      break;
    case kNested:
      state.nestedResult = DialogBox(nullptr, kInnerTemplate, dialog, InnerProc);
      break;
    case kCounter:
      for (UINT i = 1; i <= 3; ++i) SetDlgItemInt(dialog, kUpper, i, FALSE);
      SendDlgItemMessage(dialog, kQuietList, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>("done"));
      break;
    default:
      break;
  }
  return TRUE;
}

WPARAM Command(int id, WORD code) { return MAKEWPARAM(static_cast<WORD>(id), code); }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = ProcState{};
    previous_ = SetFrontEnd(&frontEnd_);
  }
  void TearDown() override { SetFrontEnd(previous_); }

  // Runs the test dialog with one script; returns DialogBox's code.
  int Run(ScriptedFrontEnd::Script script) {
    frontEnd_.AddScript(std::move(script));
    return DialogBox(nullptr, kTemplate, nullptr, TestProc);
  }

  ScriptedFrontEnd frontEnd_;
  FrontEnd* previous_ = nullptr;
};

using S = ScriptedFrontEnd;

TEST_F(DialogTest, BuildsTheModelFromTheTemplate) {
  bool ran = false;
  const int result = Run([&](HWND d) {
    ran = true;
    ASSERT_EQ(d->controls.size(), std::size(kControls));
    EXPECT_EQ(d->tmpl, &kTemplate);
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
      const Control& c = d->controls[i];
      EXPECT_EQ(c.tmpl, &kControls[i]);
      EXPECT_EQ(c.id, kControls[i].id);
      EXPECT_EQ(c.text, kControls[i].text);
      EXPECT_EQ(c.enabled, kControls[i].id != kDisabledButton) << i;
      EXPECT_FALSE(c.checked);
      EXPECT_TRUE(c.items.empty());
      EXPECT_EQ(c.selection, -1);
    }
    EXPECT_EQ(S::FocusId(d), kRadioA);  // the first tab stop
    EXPECT_FALSE(d->ended);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, -2);  // ended by the front end: the script did not end it
  ASSERT_FALSE(state.log.empty());
  EXPECT_EQ(state.log[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(state.log[0].wParam, 0u);
  EXPECT_EQ(state.log[0].lParam, 0);
}

TEST_F(DialogTest, EndDialogCodeIsReturned) {
  EXPECT_EQ(Run([](HWND d) { user::Click(d, IDOK); }), 1);
}

TEST_F(DialogTest, InitializationDecidesTheFocus) {
  state.focusAtInit = true;  // answers FALSE: its own focus stays
  Run([](HWND d) { EXPECT_EQ(S::FocusId(d), kNarrow); });
  state = ProcState{};
  state.disableAtInit = true;  // the first tab stop is gone: the next one
  Run([](HWND d) { EXPECT_EQ(S::FocusId(d), IDOK); });
}

TEST_F(DialogTest, EndingAtInitializationSkipsTheFrontEnd) {
  state.endAtInit = true;
  bool ran = false;
  EXPECT_EQ(Run([&](HWND) { ran = true; }), 7);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(frontEnd_.endedDialogs().empty());
}

TEST(DialogBoxWithoutFrontEnd, ReturnsMinusOneWithoutRunning) {
  FrontEnd* previous = SetFrontEnd(nullptr);
  state = ProcState{};
  EXPECT_EQ(DialogBox(nullptr, kTemplate, nullptr, TestProc), -1);
  EXPECT_TRUE(state.log.empty());
  SetFrontEnd(previous);
}

TEST_F(DialogTest, AutomaticRadioButtonsKeepTheirGroup) {
  Run([](HWND d) {
    CheckDlgButton(d, kRadioD, 1);
    CheckDlgButton(d, kRadioF, 1);
    user::Click(d, kRadioB);
    EXPECT_FALSE(S::Checked(d, kRadioA));
    EXPECT_TRUE(S::Checked(d, kRadioB));
    EXPECT_TRUE(S::Checked(d, kRadioD)) << "WS_GROUP starts another group";
    user::Click(d, kRadioA);
    EXPECT_TRUE(S::Checked(d, kRadioA));
    EXPECT_FALSE(S::Checked(d, kRadioB));
    user::Click(d, kRadioE);
    EXPECT_FALSE(S::Checked(d, kRadioD));
    EXPECT_TRUE(S::Checked(d, kRadioE));
    EXPECT_TRUE(S::Checked(d, kRadioF)) << "a non-radio control ends the group";
    EXPECT_TRUE(S::Checked(d, kRadioA));
    user::Click(d, kAutoCheck);
    EXPECT_TRUE(S::Checked(d, kAutoCheck));
    user::Click(d, kAutoCheck);
    EXPECT_FALSE(S::Checked(d, kAutoCheck));
  });
  const std::vector<int> expected = {
      static_cast<int>(Command(kRadioB, BN_CLICKED)), static_cast<int>(Command(kRadioA, BN_CLICKED)),
      static_cast<int>(Command(kRadioE, BN_CLICKED)), static_cast<int>(Command(kAutoCheck, BN_CLICKED)),
      static_cast<int>(Command(kAutoCheck, BN_CLICKED))};
  EXPECT_EQ(state.commands(), expected);
}

TEST_F(DialogTest, ManualButtonsChangeOnlyWhenTheProcedureSaysSo) {
  Run([](HWND d) {
    user::Click(d, kIgnoredRadio);
    EXPECT_FALSE(S::Checked(d, kIgnoredRadio));
    user::Click(d, kManualRadio2);
    EXPECT_TRUE(S::Checked(d, kManualRadio2));
    user::Click(d, kManualRadio1);
    EXPECT_TRUE(S::Checked(d, kManualRadio1));
    EXPECT_FALSE(S::Checked(d, kManualRadio2));
    user::Click(d, kManualCheck);
    EXPECT_TRUE(S::Checked(d, kManualCheck));
    EXPECT_EQ(SendDlgItemMessage(d, kManualCheck, BM_GETCHECK, 0, 0), 1);
    SendDlgItemMessage(d, kManualCheck, BM_SETCHECK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(d, kManualCheck), 0u);
  });
  EXPECT_EQ(state.commands().front(), static_cast<int>(Command(kIgnoredRadio, BN_CLICKED)));
}

TEST_F(DialogTest, DisabledControlsIgnoreTheUser) {
  Run([](HWND d) {
    user::Click(d, kDisabledButton);
    EXPECT_EQ(EnableDlgItem(d, kAutoCheck, FALSE), FALSE);  // was enabled
    EXPECT_EQ(EnableDlgItem(d, kAutoCheck, FALSE), TRUE);   // was disabled
    EXPECT_FALSE(IsDlgItemEnabled(d, kAutoCheck));
    user::Click(d, kAutoCheck);
    EXPECT_FALSE(S::Checked(d, kAutoCheck));
    EnableDlgItem(d, kUpper, FALSE);
    user::Type(d, kUpper, "x");
    EXPECT_EQ(S::Text(d, kUpper), "");
    EnableDlgItem(d, kAutoCheck, TRUE);
    user::Click(d, kAutoCheck);
    EXPECT_TRUE(S::Checked(d, kAutoCheck));
  });
  EXPECT_EQ(state.commands(), std::vector<int>{static_cast<int>(Command(kAutoCheck, BN_CLICKED))});
}

TEST_F(DialogTest, TypingFollowsTheFieldsStyle) {
  struct Case {
    int id;
    const char* typed;
    const char* shown;
    bool notified;
  };
  static constexpr Case kCases[] = {
      {kUpper, "c:\\docs\\manual.lnk", "C:\\DOCS\\MANUAL.LNK", true},
      {kUpper, "a very long name that scrolls sideways", "A VERY LONG NAME THAT SCROLLS SIDEWAYS",
       true},
      {kNarrow, "1234", "123", true},  // 13 units: 3 cells
      {kNarrow, "ab", "ab", true},     // no upper-case style
      {kReadOnly, "x", "ro", false},
  };
  for (const Case& c : kCases) {
    state.log.clear();
    Run([&](HWND d) {
      user::Type(d, c.id, c.typed);
      EXPECT_EQ(S::Text(d, c.id), c.shown) << c.typed;
    });
    const std::vector<int> expected =
        c.notified ? std::vector<int>{static_cast<int>(Command(c.id, EN_CHANGE))}
                   : std::vector<int>{};
    EXPECT_EQ(state.commands(), expected) << c.typed;
  }
}

TEST_F(DialogTest, ProgramSetTextIsKeptAsGiven) {
  Run([](HWND d) {
    EXPECT_TRUE(SetDlgItemText(d, kUpper, "c:\\docs\\manual.lnk"));
    EXPECT_EQ(S::Text(d, kUpper), "c:\\docs\\manual.lnk");
    EXPECT_TRUE(SetDlgItemText(d, kNarrow, "12345"));  // no width limit
    EXPECT_EQ(S::Text(d, kNarrow), "12345");
    EXPECT_TRUE(SetDlgItemText(d, kReadOnly, "7"));
    EXPECT_EQ(S::Text(d, kReadOnly), "7");
    EXPECT_FALSE(SetDlgItemText(d, 999, "x"));
    EXPECT_FALSE(SetDlgItemText(d, -1, "x")) << "-1 names no single control";
  });
}

TEST_F(DialogTest, GetDlgItemTextCopiesAtMostSizeMinusOne) {
  Run([](HWND d) {
    SetDlgItemText(d, kUpper, "hello");
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetDlgItemText(d, kUpper, buffer, 4), 3u);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(GetDlgItemText(d, kUpper, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(GetDlgItemText(d, 999, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'q';
    EXPECT_EQ(GetDlgItemText(d, kUpper, buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'q');
  });
}

TEST_F(DialogTest, GetDlgItemIntTranslatesAsWindows) {
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  static constexpr Case kCases[] = {
      {"", FALSE, 0, FALSE},
      {"   ", FALSE, 0, FALSE},
      {" 12", FALSE, 12, TRUE},
      {"0", FALSE, 0, TRUE},
      {"12x", FALSE, 0, FALSE},
      {"12 ", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"99999999999999999999999", FALSE, 0, FALSE},
      {"-3", FALSE, 0, FALSE},
      {"-3", TRUE, static_cast<UINT>(-3), TRUE},
      {"-", TRUE, 0, FALSE},
      {"2147483647", TRUE, 2147483647u, TRUE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
      {"-2147483649", TRUE, 0, FALSE},
  };
  Run([](HWND d) {
    for (const Case& c : kCases) {
      SetDlgItemText(d, kNarrow, c.text);
      BOOL translated = 2;
      EXPECT_EQ(GetDlgItemInt(d, kNarrow, &translated, c.isSigned), c.value)
          << '"' << c.text << '"' << (c.isSigned ? " signed" : " unsigned");
      EXPECT_EQ(translated, c.translated)
          << '"' << c.text << '"' << (c.isSigned ? " signed" : " unsigned");
    }
    SetDlgItemInt(d, kNarrow, static_cast<UINT>(-3), TRUE);
    EXPECT_EQ(S::Text(d, kNarrow), "-3");
    SetDlgItemInt(d, kNarrow, static_cast<UINT>(-3), FALSE);
    EXPECT_EQ(S::Text(d, kNarrow), "4294967293");
    EXPECT_EQ(GetDlgItemInt(d, kNarrow, nullptr, FALSE), 4294967293u);
  });
}

TEST_F(DialogTest, ListMessages) {
  auto send = [](HWND d, UINT message, WPARAM w = 0, const char* text = nullptr) {
    return SendDlgItemMessage(d, kQuietList, message, w, reinterpret_cast<LPARAM>(text));
  };
  Run([&](HWND d) {
    EXPECT_EQ(send(d, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(d, LB_ADDSTRING, 0, "zeta"), 0);
    EXPECT_EQ(send(d, LB_ADDSTRING, 0, "alpha"), 1);  // unsorted: appended
    EXPECT_EQ(send(d, LB_ADDSTRING, 0, ""), 2);
    EXPECT_EQ(send(d, LB_ADDSTRING, 0, "alpha"), 3);  // repeats are kept
    EXPECT_EQ(send(d, LB_GETCOUNT), 4);
    EXPECT_EQ(S::Items(d, kQuietList), (std::vector<std::string>{"zeta", "alpha", "", "alpha"}));

    EXPECT_EQ(send(d, LB_SETCURSEL, 1), 1);
    EXPECT_EQ(send(d, LB_GETCURSEL), 1);
    char buffer[16];
    EXPECT_EQ(SendDlgItemMessage(d, kQuietList, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)),
              5);
    EXPECT_STREQ(buffer, "alpha");
    EXPECT_EQ(send(d, LB_GETTEXTLEN, 0), 4);
    EXPECT_EQ(send(d, LB_GETTEXTLEN, 4), LB_ERR);
    EXPECT_EQ(send(d, LB_GETTEXT, 9), LB_ERR);
    EXPECT_EQ(GetListItemText(d, kQuietList, 0, buffer, 3), 4);  // whole length: a cut shows
    EXPECT_STREQ(buffer, "ze");

    // Deleting an entry before the selection keeps the same entry selected.
    EXPECT_EQ(send(d, LB_DELETESTRING, 0), 3);
    EXPECT_EQ(send(d, LB_GETCURSEL), 0);
    // Deleting the selected entry leaves no selection.
    EXPECT_EQ(send(d, LB_DELETESTRING, 0), 2);
    EXPECT_EQ(send(d, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(d, LB_DELETESTRING, 5), LB_ERR);
    EXPECT_EQ(send(d, LB_DELETESTRING, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(send(d, LB_SETCURSEL, 7), LB_ERR);
    EXPECT_EQ(send(d, LB_GETCURSEL), LB_ERR);

    EXPECT_EQ(send(d, LB_RESETCONTENT), 0);
    EXPECT_EQ(send(d, LB_GETCOUNT), 0);
    EXPECT_EQ(SendDlgItemMessage(d, kUpper, LB_GETCOUNT, 0, 0), LB_ERR) << "not a list";
    EXPECT_EQ(SendDlgItemMessage(d, 999, LB_GETCOUNT, 0, 0), 0) << "no such control";
  });
  EXPECT_TRUE(state.commands().empty()) << "messages from the program send no notification";
}

TEST_F(DialogTest, SelectingNotifiesOnlyListsThatAskForIt) {
  Run([](HWND d) {
    for (const char* item : {"a", "b"}) {
      SendDlgItemMessage(d, kNotifyList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      SendDlgItemMessage(d, kQuietList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    user::Select(d, kNotifyList, 1);
    EXPECT_EQ(S::Selection(d, kNotifyList), 1);
    user::Select(d, kQuietList, 0);
    EXPECT_EQ(S::Selection(d, kQuietList), 0);
    user::Select(d, kNotifyList, 2);  // no such entry
    EXPECT_EQ(S::Selection(d, kNotifyList), 1);
  });
  EXPECT_EQ(state.commands(),
            std::vector<int>{static_cast<int>(Command(kNotifyList, LBN_SELCHANGE))});
}

TEST_F(DialogTest, CancelReachesTheProcedureWithoutEndingTheDialog) {
  EXPECT_EQ(Run([](HWND d) {
              user::Cancel(d);
              EXPECT_FALSE(d->ended);
            }),
            -2);
  EXPECT_EQ(state.commands(), std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, NestedDialogsRunInTurn) {
  HWND outer = nullptr;
  frontEnd_.AddScript([&](HWND d) {
    outer = d;
    user::Click(d, kNested);
    EXPECT_EQ(state.nestedResult, 5);
    EXPECT_FALSE(d->ended);
    user::Click(d, IDOK);
  });
  frontEnd_.AddScript([&](HWND inner) {
    EXPECT_EQ(inner->owner, outer);
    EXPECT_EQ(inner->tmpl, &kInnerTemplate);
    user::Click(inner, IDOK);
  });
  EXPECT_EQ(DialogBox(nullptr, kTemplate, nullptr, TestProc), 1);
  ASSERT_EQ(frontEnd_.endedDialogs().size(), 2u);
  EXPECT_EQ(frontEnd_.endedDialogs()[0].name, "INNERDLG");
  EXPECT_EQ(frontEnd_.endedDialogs()[0].result, 5);
  EXPECT_EQ(frontEnd_.endedDialogs()[1].name, "TESTDLG");
}

TEST_F(DialogTest, ProcedureChangesReachTheFrontEnd) {
  Run([&](HWND d) {
    frontEnd_.ClearRecords();
    user::Click(d, kCounter);
  });
  // Three values written one after another, then the list: each is a redraw.
  EXPECT_EQ(frontEnd_.changes(), (std::vector<int>{kCounter, kUpper, kUpper, kUpper, kQuietList}));
  ASSERT_FALSE(frontEnd_.endedDialogs().empty());
  const auto& controls = frontEnd_.endedDialogs().back().controls;
  EXPECT_EQ(controls[2].text, "3");
}

// Numbers a table by number must still answer as the first control with
// each number: spread out, negative, shared by two controls, and far apart
// enough that no table is made at all.
TEST(DialogControlLookup, EachNumberFindsItsFirstControl) {
  constexpr ControlTemplate kNear[] = {
      {-1, ControlKind::Static, "unnumbered", 0, 0, 10, 8, 0},
      {-5, ControlKind::Static, "negative", 0, 0, 10, 8, 0},
      {7, ControlKind::Static, "first 7", 0, 0, 10, 8, 0},
      {3, ControlKind::Edit, "", 0, 0, 10, 8, 0},
      {7, ControlKind::Static, "second 7", 0, 0, 10, 8, 0},
      {12, ControlKind::PushButton, "OK", 0, 0, 10, 8, 0},
  };
  constexpr ControlTemplate kFar[] = {
      {1, ControlKind::Static, "one", 0, 0, 10, 8, 0},
      {-1, ControlKind::Static, "unnumbered", 0, 0, 10, 8, 0},
      {1000000, ControlKind::Static, "million", 0, 0, 10, 8, 0},
      {-1000000, ControlKind::Static, "minus million", 0, 0, 10, 8, 0},
      {1, ControlKind::Static, "second one", 0, 0, 10, 8, 0},
  };
  struct Case {
    std::span<const ControlTemplate> controls;
    std::vector<std::pair<int, int>> found;  // number, index (-1: none)
  };
  const Case kCases[] = {
      {kNear, {{-5, 1}, {7, 2}, {3, 3}, {12, 5}, {-1, -1}, {0, -1}, {4, -1}, {13, -1},
               {-6, -1}, {INT_MAX, -1}, {INT_MIN, -1}}},
      {kFar, {{1, 0}, {1000000, 2}, {-1000000, 3}, {-1, -1}, {2, -1}, {999999, -1}}},
  };
  ScriptedFrontEnd frontEnd;
  FrontEnd* previous = SetFrontEnd(&frontEnd);
  for (const Case& c : kCases) {
    const DialogTemplate tmpl{"LOOKUP", "", 0, 0, 50, 50, 0, nullptr, 0, c.controls};
    bool ran = false;
    frontEnd.AddScript([&](HWND d) {
      ran = true;
      for (const auto& [id, index] : c.found) {
        const Control* found = FindControl(d, id);
        EXPECT_EQ(found, index < 0 ? nullptr : &d->controls[static_cast<std::size_t>(index)])
            << "number " << id;
        EXPECT_EQ(GetDlgItem(d, id), index < 0 ? nullptr : d) << "number " << id;
      }
      // Setting a text reaches the control found, and only it.
      ASSERT_TRUE(SetDlgItemText(d, c.found[0].first, "set"));
      EXPECT_EQ(d->controls[static_cast<std::size_t>(c.found[0].second)].text, "set");
      EXPECT_FALSE(SetDlgItemText(d, c.found.back().first, "x"));
      EndDialog(d, 0);
    });
    DialogBox(nullptr, tmpl, nullptr, nullptr);
    EXPECT_TRUE(ran);
  }
  SetFrontEnd(previous);
}

// A counter written after every step: its text is the number as Windows
// writes it, and the front end hears of a control only when its text
// changed, in the order the changes were made.
TEST_F(DialogTest, NumbersAreWrittenAsWindowsAndOnlyChangesAreTold) {
  struct Case {
    int id;
    UINT value;
    BOOL isSigned;
    const char* text;
    bool told;
  };
  static constexpr Case kCases[] = {
      {kUpper, 0, FALSE, "0", true},
      {kUpper, 0, FALSE, "0", false},
      {kUpper, 0, TRUE, "0", false},  // the same text either way
      {kNarrow, 4294967295u, FALSE, "4294967295", true},
      {kUpper, 1, FALSE, "1", true},
      {kNarrow, 4294967295u, TRUE, "-1", true},
      {kNarrow, 0x80000000u, TRUE, "-2147483648", true},
      {kNarrow, 0x80000000u, FALSE, "2147483648", true},
      {kNarrow, 0x7FFFFFFFu, TRUE, "2147483647", true},
      {kNarrow, 0x7FFFFFFFu, FALSE, "2147483647", false},
      {kUpper, 10, FALSE, "10", true},
      {kUpper, 10, FALSE, "10", false},
  };
  std::vector<int> expected;
  Run([&](HWND d) {
    frontEnd_.ClearRecords();
    for (const Case& c : kCases) {
      EXPECT_TRUE(SetDlgItemInt(d, c.id, c.value, c.isSigned));
      EXPECT_EQ(S::Text(d, c.id), c.text) << c.value;
      if (c.told) expected.push_back(c.id);
    }
    EXPECT_EQ(frontEnd_.changes(), expected);
    // A text set again as it is tells nothing; so does an empty one over
    // an empty one, null standing for empty.
    EXPECT_TRUE(SetDlgItemText(d, kNarrow, ""));
    frontEnd_.ClearRecords();
    EXPECT_TRUE(SetDlgItemText(d, kUpper, "10"));
    EXPECT_TRUE(SetDlgItemText(d, kReadOnly, "ro"));
    EXPECT_TRUE(SetDlgItemText(d, kNarrow, ""));
    EXPECT_TRUE(SetDlgItemText(d, kNarrow, nullptr));
    EXPECT_TRUE(frontEnd_.changes().empty());
    EXPECT_TRUE(SetDlgItemText(d, kReadOnly, nullptr));
    EXPECT_EQ(S::Text(d, kReadOnly), "");
    EXPECT_EQ(frontEnd_.changes(), std::vector<int>{kReadOnly});
    EXPECT_FALSE(SetDlgItemInt(d, 999, 1, FALSE));
  });
}

}  // namespace
}  // namespace win
