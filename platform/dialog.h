// Dialogs: templates as data, the control model that DialogBox builds from
// a template, the Dlg* calls the dialog procedures use, and the user's
// actions that a front end turns keys and clicks into.
//
// The procedures touch controls only through the calls below, so every
// command runs without a terminal; a front end (terminal, batch, scripted)
// shows the model, asks its questions and drives it.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "types.h"
#include "window.h"

namespace win {

enum class ControlKind {
  GroupBox,
  Static,          // left-aligned text
  CenteredStatic,  // centred text
  PushButton,
  DefPushButton,
  CheckBox,         // not automatic: changes only when the procedure says so
  AutoCheckBox,
  RadioButton,      // not automatic
  AutoRadioButton,  // checks itself and unchecks the others of its group
  Edit,
  ListBox,
};

// Control styles the templates use.
enum : unsigned {
  WS_TABSTOP = 0x00010000u,
  WS_GROUP = 0x00020000u,
  WS_DISABLED = 0x08000000u,
  WS_VSCROLL = 0x00200000u,
  WS_BORDER = 0x00800000u,
  ES_UPPERCASE = 0x0008u,
  ES_READONLY = 0x0800u,
  ES_AUTOHSCROLL = 0x0080u,
  LBS_NOTIFY = 0x0001u,
};

// Dialog styles (only shown, never interpreted).
enum : unsigned {
  DS_MODALFRAME = 0x80u,
  WS_CAPTION = 0x00C00000u,
  WS_SYSMENU = 0x00080000u,
};

struct ControlTemplate {
  int id;  // -1 for controls without a number
  ControlKind kind;
  const char* text;
  int x, y, cx, cy;  // dialog units
  unsigned style;
};

struct DialogTemplate {
  const char* name;
  const char* caption;
  int x, y, cx, cy;
  unsigned style;
  const char* font;
  int pointSize;
  std::span<const ControlTemplate> controls;
};

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Notifications carried in the high word of WM_COMMAND's wParam.
enum : WORD { BN_CLICKED = 0, LBN_SELCHANGE = 1, EN_CHANGE = 0x0300 };

// Control messages.
enum : UINT {
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  LB_ADDSTRING = 0x0180,
  LB_DELETESTRING = 0x0182,
  LB_GETCURSEL = 0x0188,
  LB_SETCURSEL = 0x0186,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  LB_RESETCONTENT = 0x0184,
  LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A,
};
constexpr LRESULT LB_ERR = -1;

enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// One control of a running dialog.
struct Control {
  const ControlTemplate* tmpl;
  int id;
  ControlKind kind;
  unsigned style;
  std::string text;
  bool checked = false;
  bool enabled = true;
  std::vector<std::string> items;  // list box
  std::vector<LPARAM> itemData;    // list box: one value per item, 0 when never set
  int selection = -1;              // list box
};

// A running dialog: what DialogBox builds and a front end shows.
struct Window {
  const DialogTemplate* tmpl = nullptr;
  DLGPROC proc = nullptr;
  HWND owner = nullptr;
  std::vector<Control> controls;
  // Where the control numbered firstId + i is in `controls` (-1: none), so
  // that a procedure setting a counter after every step finds it without a
  // walk. Made with the controls, whose numbers stay as built.
  std::vector<int> byId;
  int firstId = 0;
  int focus = -1;  // index into controls
  bool ended = false;
  int result = 0;
  bool isDialog = true;
};

// Runs the dialog modally: builds the model, sends WM_INITDIALOG, lets the
// front end run it until EndDialog, and returns EndDialog's code. Without a
// front end nothing runs (the procedure sees no message) and it returns -1;
// a front end that returns before the dialog was ended also gives -1.
// When WM_INITDIALOG returns non-zero the focus goes to the first enabled
// control with WS_TABSTOP (else the first enabled one that can take it);
// FALSE keeps the focus the procedure set with SetDlgItemFocus.
int DialogBox(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, int result);

// The control with that number; nullptr for -1 (the number that unnumbered
// controls share) and for numbers the dialog does not have.
Control* FindControl(HWND dialog, int id);
HWND GetDlgItem(HWND dialog, int id);  // the dialog itself stands for it; nullptr if none
// List messages on a list box (others give LB_ERR), BM_ messages on check
// and radio buttons; 0 when the dialog has no such control. LB_GETTEXT
// copies the entry and its NUL into the lParam buffer, which must hold
// LB_GETTEXTLEN + 1 bytes (GetListItemText is the bounded form).
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Copies at most size - 1 characters of entry `index` and a NUL; returns the
// entry's whole length (so a caller sees a cut), LB_ERR for no such entry.
LRESULT GetListItemText(HWND dialog, int id, int index, char* buffer, int size);
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
// Unsigned (or signed) decimal; *translated tells whether the text was a number.
// Leading blanks are skipped; anything after the digits, an empty text, a
// sign on an unsigned number and values outside 32 bits are not numbers
// (the result is then 0).
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
// EnableWindow takes the control by number (GetDlgItem gives the dialog).
// Returns non-zero when the control was disabled before, as EnableWindow.
BOOL EnableDlgItem(HWND dialog, int id, BOOL enable);
BOOL IsDlgItemEnabled(HWND dialog, int id);
// SetFocus, by number. FALSE when there is no such control or it cannot
// take the focus (static texts and group boxes); the focus is then kept.
BOOL SetDlgItemFocus(HWND dialog, int id);

// Buttons, edits and lists take the focus; texts and group boxes do not.
bool CanTakeFocus(const Control& control);
// How many characters typing can put into an edit field: its width in
// cells (cx / 4) unless it scrolls sideways; SIZE_MAX when it does.
std::size_t EditTypingLimit(const Control& control);

// What a user does, as a front end reports it. Each sends the procedure
// what Windows would send (WM_COMMAND with lParam 0) and moves the focus to
// the control acted on; a dialog that has ended takes no more actions.
namespace user {
// A click on a button (push, check or radio): automatic buttons change
// first, then WM_COMMAND (id, BN_CLICKED). Disabled controls ignore it.
void Click(HWND dialog, int id);
// The command Escape and the close box send.
void Cancel(HWND dialog);
// Selects a list entry (-1: none) and sends LBN_SELCHANGE when the list
// reports selection changes.
void Select(HWND dialog, int id, int index);
// Typing into an edit field: upper-case style converts the letters,
// read-only fields take nothing; the text replaces the field's text, cut
// to EditTypingLimit, and EN_CHANGE follows.
void Type(HWND dialog, int id, const char* text);
}  // namespace user

// ---- message boxes and the file dialog ----

enum : UINT {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_TYPEMASK = 0x000F,
  MB_ICONHAND = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONINFORMATION = 0x0040,
};

// Goes to the current front end. Without one the box is written to standard
// error as "caption: text" and answered by DefaultBoxAnswer(type, false):
// nobody can say Yes, so nothing is overwritten or lost on a guess.
// A null caption is "Error", a null text empty, as Windows shows them.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// How many boxes and file dialogs the program has shown: while one is up
// the user may change any file, so what was seen of a file before it is
// not known to hold after it.
unsigned long BoxesShown();
// IDOK for OK and OK/Cancel boxes, IDYES or IDNO for Yes/No boxes,
// IDCANCEL for any other type.
int DefaultBoxAnswer(UINT type, bool yes);

enum : DWORD {
  OFN_READONLY = 0x0001,
  OFN_HIDEREADONLY = 0x0004,
  OFN_PATHMUSTEXIST = 0x0800,
  OFN_FILEMUSTEXIST = 0x1000,
};

struct OPENFILENAME {
  HWND hwndOwner;
  const char* lpstrFilter;  // pairs of NUL-terminated texts, ended by an empty one
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  char* lpstrFile;  // in: pattern or name; out: the full name chosen
  DWORD nMaxFile;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
};

// Non-zero when the user chose a file (its full name is in lpstrFile).
// Without a front end, FALSE (as a cancel).
BOOL GetOpenFileName(OPENFILENAME* ofn);
// For front ends: writes the chosen name into lpstrFile. FALSE, and
// lpstrFile left as it was, when the name and its NUL do not fit nMaxFile
// (a name is never cut into another name).
BOOL SetChosenFile(OPENFILENAME* ofn, const std::string& fullName);

// A front end: shows dialogs and boxes and asks the user.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Runs the dialog until it is ended (dialog->ended). Returns when it is.
  virtual void RunDialog(HWND dialog) = 0;
  virtual int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                             UINT type) = 0;
  virtual BOOL ChooseFile(OPENFILENAME* ofn) = 0;
  // A control's state changed while the procedure runs (progress redraws).
  virtual void ControlChanged(HWND /*dialog*/, int /*id*/) {}
  // Runs a program that works on the user's terminal (an editor) and
  // waits for it. Returns its exit status (128 + the signal that ended
  // it), or -1 when it could not be found or started. A front end with no
  // terminal to hand over starts it detached, as WinExecArgv does, and
  // returns 0 once it started.
  virtual int RunInForeground(const std::vector<std::string>& argv);
  // A note shown beside control `id` by a front end that has room for it
  // (a run's total beside its frame number), outside the model: nothing
  // reads it back. An empty note takes it away.
  virtual void SetControlNote(HWND /*dialog*/, int /*id*/, const std::string& /*note*/) {}
  // Whether the user pressed Escape while the procedure keeps the thread
  // (a long run): what else was typed meanwhile is dropped. Cheap enough to
  // ask between any two steps; false where nobody can press it.
  virtual bool EscapePressed() { return false; }
};

// Returns the previous front end.
FrontEnd* SetFrontEnd(FrontEnd* frontEnd);
FrontEnd* CurrentFrontEnd();

// FrontEnd::RunInForeground on the current front end; without one, the
// detached start a front end without a terminal makes.
int RunInForeground(const std::vector<std::string>& argv);

// FrontEnd::SetControlNote and EscapePressed on the current front end;
// without one, nothing is shown and Escape is never pressed.
inline void SetControlNote(HWND dialog, int id, const std::string& note) {
  if (FrontEnd* frontEnd = CurrentFrontEnd()) frontEnd->SetControlNote(dialog, id, note);
}
inline bool EscapePressed() {
  FrontEnd* frontEnd = CurrentFrontEnd();
  return frontEnd != nullptr && frontEnd->EscapePressed();
}

}  // namespace win
