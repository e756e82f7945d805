// A dialog of every control kind on the terminal front end, for trying the
// front end by hand and for its own tmux test: `tui_demo` (not installed).
//
// The procedure logs every command it receives to the file named by the
// environment variable TUI_DEMO_LOG, so a test can see what reached it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog/tui/run_on_terminal.h"

namespace {

using namespace win;

enum : int {
  kName = 100,   // upper-case edit, scrolls
  kCode = 101,   // three characters, does not scroll
  kShown = 102,  // read-only
  kList = 110,
  kAuto1 = 120,  // automatic radio buttons
  kAuto2 = 121,
  kPlain1 = 130,  // radio buttons the procedure checks
  kPlain2 = 131,
  kIgnored = 132,  // a radio button the procedure never checks
  kCheck = 140,    // a check box the procedure toggles
  kAdd = 150,      // default button: adds the name to the list
  kRun = 151,      // counts to 200 in kShown, with a box half-way
  kAsk = 152,      // a Yes/No box; the answer goes into kShown
  kOpen = 153,     // the Open dialog; the name goes into the list
  kLocked = 154,   // disabled
  kExit = 155,
  kFill = 156,  // fills the list with forty entries
};

constexpr unsigned Tab = WS_TABSTOP;
constexpr unsigned Group = WS_GROUP;

constexpr ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Entry", 2, 2, 150, 60, 0},
    {-1, ControlKind::Static, "&Name:", 8, 14, 30, 10, 0},
    {kName, ControlKind::Edit, "", 48, 13, 96, 12, ES_UPPERCASE | ES_AUTOHSCROLL | Tab},
    {-1, ControlKind::Static, "Code:", 8, 30, 30, 10, Group},
    {kCode, ControlKind::Edit, "", 48, 29, 13, 12, Tab},
    {-1, ControlKind::Static, "Shown:", 8, 46, 30, 10, 0},
    {kShown, ControlKind::Edit, "", 48, 45, 60, 12, ES_READONLY},
    {kList, ControlKind::ListBox, "", 2, 66, 150, 60, LBS_NOTIFY | WS_VSCROLL | Group | Tab},
    {kAuto1, ControlKind::AutoRadioButton, "Auto &one", 160, 6, 70, 12, Group | Tab},
    {kAuto2, ControlKind::AutoRadioButton, "Auto &two", 160, 20, 70, 12, 0},
    {kPlain1, ControlKind::RadioButton, "&Plain one", 160, 38, 70, 12, Group | Tab},
    {kPlain2, ControlKind::RadioButton, "Plain t&wo", 160, 52, 70, 12, 0},
    {kIgnored, ControlKind::RadioButton, "&Ignored", 230, 52, 50, 12, 0},
    {kCheck, ControlKind::CheckBox, "&Checked by the procedure", 160, 70, 110, 12, Group | Tab},
    {kAdd, ControlKind::DefPushButton, "&Add", 160, 90, 50, 14, Group | Tab},
    {kRun, ControlKind::PushButton, "&Run", 220, 90, 50, 14, Tab},
    {kAsk, ControlKind::PushButton, "As&k", 160, 110, 50, 14, Tab},
    {kOpen, ControlKind::PushButton, "Op&en...", 220, 110, 50, 14, Tab},
    {kLocked, ControlKind::PushButton, "&Locked", 160, 130, 50, 14, WS_DISABLED | Tab},
    {kExit, ControlKind::PushButton, "E&xit", 220, 130, 50, 14, Tab},
    {kFill, ControlKind::PushButton, "Fi&ll", 2, 136, 50, 14, Tab},
    {-1, ControlKind::CenteredStatic, "A centred line", 0, 154, 280, 10, 0},
};

constexpr DialogTemplate kDemo{
    "TUIDEMO", "Front End Demo", 0, 0, 280, 168, DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, nullptr,
    0,         kControls};

struct DemoState {
  std::FILE* log = nullptr;
};
DemoState demo;

void Log(const std::string& line) {
  if (demo.log == nullptr) return;
  std::fprintf(demo.log, "%s\n", line.c_str());
  std::fflush(demo.log);
}

std::string Text(HWND dialog, int id) {
  char buffer[256];
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

void Command(HWND dialog, int id, int code) {
  Log("command " + std::to_string(id) + " " + std::to_string(code));
  switch (id) {
    case kPlain1:
    case kPlain2:
      CheckRadioButton(dialog, kPlain1, kPlain2, id);
      break;
    case kCheck:
      CheckDlgButton(dialog, kCheck, IsDlgButtonChecked(dialog, kCheck) ? 0 : 1);
      break;
    case kList:
      if (code == LBN_SELCHANGE) {
        char item[256];
        const LRESULT sel = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
        if (sel != LB_ERR &&
            GetListItemText(dialog, kList, static_cast<int>(sel), item, sizeof item) != LB_ERR) {
          SetDlgItemText(dialog, kShown, item);
          Log(std::string("selected ") + item);
        }
      }
      break;
    case kName:
      if (code == EN_CHANGE) Log("name " + Text(dialog, kName));
      break;
    case kCode:
      if (code == EN_CHANGE) Log("code " + Text(dialog, kCode));
      break;
    case kAdd:
      SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Text(dialog, kName).c_str()));
      break;
    case kFill:
      for (int i = 1; i <= 40; ++i) {
        const std::string entry = "entry " + std::to_string(i);
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
      }
      break;
    case kRun:
      for (int i = 1; i <= 200; ++i) {
        SetDlgItemInt(dialog, kShown, static_cast<UINT>(i), FALSE);
        if (i == 100) MessageBox(nullptr, "Half-way\r\nthrough the run", "Status", MB_OK);
      }
      MessageBox(nullptr, "Run complete", "Status", MB_OK);
      break;
    case kAsk: {
      const int answer = MessageBox(dialog, "Overwrite it?", "STATUS", MB_YESNO);
      SetDlgItemText(dialog, kShown, answer == IDYES ? "yes" : "no");
      break;
    }
    case kOpen: {
      char file[256] = "*.IDE";
      OPENFILENAME ofn{};
      ofn.hwndOwner = dialog;
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      ofn.lpstrTitle = "Select IDE File";
      ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
      if (GetOpenFileName(&ofn))
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file));
      else
        Log("open cancelled");
      break;
    }
    case kExit:
      EndDialog(dialog, 7);
      break;
    default:
      break;
  }
}

BOOL DemoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, kAuto1, kAuto2, kAuto1);
      CheckRadioButton(dialog, kPlain1, kPlain2, kPlain1);
      Log("init");
      return TRUE;
    case WM_COMMAND:
      Command(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main(int /*argc*/, char** argv) {
  if (const char* path = std::getenv("TUI_DEMO_LOG")) demo.log = std::fopen(path, "w");
  if (!tui::HaveTerminal()) {
    std::fputs("tui_demo: needs a terminal\n", stderr);
    return 1;
  }
  const int result =
      tui::RunOnTerminal(argv[0], [] { return DialogBox(nullptr, kDemo, nullptr, DemoProc); });
  Log("ended " + std::to_string(result));
  return result == 7 ? 0 : 1;
}
