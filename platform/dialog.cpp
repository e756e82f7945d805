// The control model: DialogBox, EndDialog and the Dlg* calls.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dialog.h"
#include "dialog_internal.h"
#include "platform/files.h"

namespace win {
namespace detail {

DialogModule dialogModule;

void NotifyControlChanged(HWND dialog, int id) {
  if (dialogModule.frontEnd != nullptr) dialogModule.frontEnd->ControlChanged(dialog, id);
}

void SendCommand(HWND dialog, int id, WORD code) {
  if (dialog == nullptr || dialog->proc == nullptr) return;
  dialog->proc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), 0);
}

namespace {

// Not in the table (a number the dialog lacks, or a model not made by
// DialogBox): the first control with that number, as always.
[[gnu::noinline]] int WalkToControl(HWND dialog, int id) {
  if (dialog == nullptr || id == -1) return -1;
  const std::vector<Control>& controls = dialog->controls;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

inline int TableIndex(HWND dialog, int id) {
  if (dialog != nullptr) {
    const auto slot = static_cast<std::size_t>(static_cast<long long>(id) - dialog->firstId);
    if (slot < dialog->byId.size()) {
      const int index = dialog->byId[slot];
      if (index >= 0 && static_cast<std::size_t>(index) < dialog->controls.size() &&
          dialog->controls[static_cast<std::size_t>(index)].id == id)
        return index;
    }
  }
  return WalkToControl(dialog, id);
}

int ControlIndex(HWND dialog, int id) { return TableIndex(dialog, id); }

bool IsRadio(ControlKind kind) {
  return kind == ControlKind::RadioButton || kind == ControlKind::AutoRadioButton;
}

bool IsCheckOrRadio(ControlKind kind) {
  return IsRadio(kind) || kind == ControlKind::CheckBox || kind == ControlKind::AutoCheckBox;
}

}  // namespace detail

using detail::NotifyControlChanged;

namespace {

// The focus a dialog gets by default: the first enabled control with a tab
// stop, else the first enabled one that can take the focus; -1 when none.
int DefaultFocus(const Window& dialog) {
  int fallback = -1;
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const Control& c = dialog.controls[i];
    if (!c.enabled || !CanTakeFocus(c)) continue;
    if (c.style & WS_TABSTOP) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  return fallback;
}

// Numbers spread wider than this (for so many controls) are found by the
// walk: the table would be mostly holes.
constexpr long long MaxIdSpanPerControl = 64;

void BuildIdTable(Window& dialog) {
  bool numbered = false;
  long long low = 0, high = 0;
  for (const Control& c : dialog.controls) {
    if (c.id == -1) continue;
    low = numbered ? std::min<long long>(low, c.id) : c.id;
    high = numbered ? std::max<long long>(high, c.id) : c.id;
    numbered = true;
  }
  const long long span = high - low + 1;
  if (!numbered ||
      span > MaxIdSpanPerControl * static_cast<long long>(dialog.controls.size()) + 64)
    return;
  dialog.firstId = static_cast<int>(low);
  dialog.byId.assign(static_cast<std::size_t>(span), -1);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const int id = dialog.controls[i].id;
    if (id == -1) continue;
    int& slot = dialog.byId[static_cast<std::size_t>(id - low)];
    if (slot < 0) slot = static_cast<int>(i);  // the first of a number shared
  }
}

void BuildControls(Window& dialog, const DialogTemplate& tmpl) {
  dialog.controls.reserve(tmpl.controls.size());
  for (const ControlTemplate& t : tmpl.controls) {
    Control c{&t, t.id, t.kind, t.style};
    c.text = t.text != nullptr ? t.text : "";
    c.enabled = (t.style & WS_DISABLED) == 0;
    dialog.controls.push_back(std::move(c));
  }
  BuildIdTable(dialog);
}

// The text of a control, told to the front end only when it differs from
// what is there: an unchanged counter redraws nothing.
BOOL SetText(HWND dialog, int id, std::string_view text) {
  const int index = detail::TableIndex(dialog, id);
  if (index < 0) return FALSE;
  std::string& now = dialog->controls[static_cast<std::size_t>(index)].text;
  if (now.size() == text.size()) {
    if (std::string_view(now) == text) return TRUE;
    // A counter's next value mostly has as many digits: written in place.
    std::memcpy(now.data(), text.data(), text.size());
  } else {
    now.assign(text);
  }
  NotifyControlChanged(dialog, id);
  return TRUE;
}

// Sets a check state and tells the front end when it changed.
void SetChecked(HWND dialog, Control& c, bool checked) {
  if (c.checked == checked) return;
  c.checked = checked;
  NotifyControlChanged(dialog, c.id);
}

LRESULT ListMessage(HWND dialog, Control& c, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto count = static_cast<LRESULT>(c.items.size());
  // Indices arrive as WPARAM; (WPARAM)-1 and anything past the end are no entry.
  const auto index = static_cast<LRESULT>(static_cast<std::intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  switch (message) {
    case LB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      c.items.emplace_back(text != nullptr ? text : "");
      c.itemData.resize(c.items.size());
      NotifyControlChanged(dialog, c.id);
      return count;
    }
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      c.items.erase(c.items.begin() + index);
      c.itemData.resize(c.items.size() + 1);
      c.itemData.erase(c.itemData.begin() + index);
      // The selected entry is gone with it; an entry after it moves up.
      if (c.selection == index)
        c.selection = -1;
      else if (c.selection > index)
        --c.selection;
      NotifyControlChanged(dialog, c.id);
      return count - 1;
    case LB_GETCURSEL:
      return c.selection >= 0 ? c.selection : LB_ERR;
    case LB_SETCURSEL: {
      const int selection = valid ? static_cast<int>(index) : -1;
      if (c.selection != selection) {
        c.selection = selection;
        NotifyControlChanged(dialog, c.id);
      }
      return valid ? index : LB_ERR;
    }
    case LB_GETTEXT: {
      if (!valid) return LB_ERR;
      const std::string& item = c.items[static_cast<std::size_t>(index)];
      if (char* buffer = reinterpret_cast<char*>(lParam)) {
        std::memcpy(buffer, item.c_str(), item.size() + 1);
      }
      return static_cast<LRESULT>(item.size());
    }
    case LB_GETTEXTLEN:
      return valid ? static_cast<LRESULT>(c.items[static_cast<std::size_t>(index)].size())
                   : LB_ERR;
    case LB_GETCOUNT:
      return count;
    case LB_GETITEMDATA:
      if (!valid) return LB_ERR;
      c.itemData.resize(c.items.size());
      return c.itemData[static_cast<std::size_t>(index)];
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      c.itemData.resize(c.items.size());
      c.itemData[static_cast<std::size_t>(index)] = lParam;
      return 0;
    case LB_RESETCONTENT:
      if (!c.items.empty() || c.selection != -1) {
        c.items.clear();
        c.itemData.clear();
        c.selection = -1;
        NotifyControlChanged(dialog, c.id);
      }
      return 0;
    default:
      return 0;
  }
}

bool IsListMessage(UINT message) {
  return (message >= LB_ADDSTRING && message <= LB_GETCOUNT) || message == LB_GETITEMDATA ||
         message == LB_SETITEMDATA;
}

}  // namespace

bool CanTakeFocus(const Control& control) {
  switch (control.kind) {
    case ControlKind::GroupBox:
    case ControlKind::Static:
    case ControlKind::CenteredStatic:
      return false;
    default:
      return true;
  }
}

std::size_t EditTypingLimit(const Control& control) {
  if (control.style & ES_AUTOHSCROLL) return SIZE_MAX;
  const int cx = control.tmpl != nullptr ? control.tmpl->cx : 0;
  return cx > 0 ? static_cast<std::size_t>(cx / 4) : 0;
}

int DialogBox(HINSTANCE /*instance*/, const DialogTemplate& tmpl, HWND owner, DLGPROC proc) {
  FrontEnd* frontEnd = detail::dialogModule.frontEnd;
  if (frontEnd == nullptr) return -1;
  FlushHeldWrites();  // as before a message box

  Window dialog;
  dialog.tmpl = &tmpl;
  dialog.proc = proc;
  dialog.owner = owner;
  BuildControls(dialog, tmpl);
  dialog.focus = DefaultFocus(dialog);

  const BOOL defaultFocus = proc != nullptr ? proc(&dialog, WM_INITDIALOG, 0, 0) : TRUE;
  if (dialog.ended) return dialog.result;
  // The procedure may have disabled the control that had the focus.
  if (defaultFocus) dialog.focus = DefaultFocus(dialog);

  // The front end of this dialog, even if a command installs another.
  frontEnd->RunDialog(&dialog);
  return dialog.ended ? dialog.result : -1;
}

BOOL EndDialog(HWND dialog, int result) {
  if (dialog == nullptr) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

Control* FindControl(HWND dialog, int id) {
  const int index = detail::ControlIndex(dialog, id);
  return index < 0 ? nullptr : &dialog->controls[static_cast<std::size_t>(index)];
}

HWND GetDlgItem(HWND dialog, int id) { return FindControl(dialog, id) != nullptr ? dialog : nullptr; }

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* c = FindControl(dialog, id);
  if (c == nullptr) return 0;
  if (IsListMessage(message))
    return c->kind == ControlKind::ListBox ? ListMessage(dialog, *c, message, wParam, lParam)
                                           : LB_ERR;
  if (!detail::IsCheckOrRadio(c->kind)) return 0;
  switch (message) {
    case BM_GETCHECK:
      return c->checked ? 1 : 0;
    case BM_SETCHECK:
      SetChecked(dialog, *c, wParam != 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT GetListItemText(HWND dialog, int id, int index, char* buffer, int size) {
  Control* c = FindControl(dialog, id);
  if (c == nullptr || c->kind != ControlKind::ListBox || index < 0 ||
      static_cast<std::size_t>(index) >= c->items.size())
    return LB_ERR;
  const std::string& item = c->items[static_cast<std::size_t>(index)];
  if (buffer != nullptr && size > 0) {
    const std::size_t n = std::min(item.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, item.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<LRESULT>(item.size());
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const Control* c = FindControl(dialog, id);
  const std::size_t n =
      c != nullptr ? std::min(c->text.size(), static_cast<std::size_t>(size - 1)) : 0;
  if (n > 0) std::memcpy(buffer, c->text.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  return SetText(dialog, id, text != nullptr ? std::string_view(text) : std::string_view());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  const Control* c = FindControl(dialog, id);
  if (c == nullptr) return 0;
  const char* p = c->text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  std::uint64_t value = 0;
  const std::uint64_t limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > limit) return 0;
  }
  if (*p != '\0') return 0;
  if (translated != nullptr) *translated = TRUE;
  const auto magnitude = static_cast<std::uint32_t>(value);
  return negative ? static_cast<UINT>(0u - magnitude) : static_cast<UINT>(magnitude);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char digits[16];  // "-2147483648" and "4294967295" fit
  const std::to_chars_result end =
      isSigned ? std::to_chars(digits, digits + sizeof digits, static_cast<int>(value))
               : std::to_chars(digits, digits + sizeof digits, value);
  return SetText(dialog, id, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  Control* c = FindControl(dialog, id);
  if (c == nullptr || !detail::IsCheckOrRadio(c->kind)) return FALSE;
  SetChecked(dialog, *c, check != 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr && c->checked ? 1u : 0u;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (dialog == nullptr) return FALSE;
  for (Control& c : dialog->controls) {
    if (c.id < first || c.id > last || !detail::IsCheckOrRadio(c.kind)) continue;
    SetChecked(dialog, c, c.id == check);
  }
  return TRUE;
}

BOOL EnableDlgItem(HWND dialog, int id, BOOL enable) {
  Control* c = FindControl(dialog, id);
  if (c == nullptr) return FALSE;
  const bool wasDisabled = !c->enabled;
  if (c->enabled != (enable != 0)) {
    c->enabled = enable != 0;
    NotifyControlChanged(dialog, id);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsDlgItemEnabled(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr && c->enabled ? TRUE : FALSE;
}

BOOL SetDlgItemFocus(HWND dialog, int id) {
  const int index = detail::ControlIndex(dialog, id);
  if (index < 0 || !CanTakeFocus(dialog->controls[static_cast<std::size_t>(index)])) return FALSE;
  if (dialog->focus != index) {
    dialog->focus = index;
    NotifyControlChanged(dialog, id);
  }
  return TRUE;
}

}  // namespace win
