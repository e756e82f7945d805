// The user's actions on a running dialog, as a front end reports them.
#include <string>

#include "dialog.h"
#include "dialog_internal.h"

namespace win::user {
namespace {

// The control a user can act on: it exists, is enabled, and the dialog is
// still running; nullptr otherwise.
Control* ActiveControl(HWND dialog, int id) {
  if (dialog == nullptr || dialog->ended) return nullptr;
  Control* c = FindControl(dialog, id);
  return c != nullptr && c->enabled ? c : nullptr;
}

void MoveFocus(HWND dialog, int id) { SetDlgItemFocus(dialog, id); }

// An automatic radio button checks itself and unchecks the other radio
// buttons of its group: the run of consecutive radio buttons around it,
// which a WS_GROUP control (starting the next group) or a non-radio
// control ends.
void CheckInGroup(HWND dialog, std::size_t index) {
  auto& controls = dialog->controls;
  std::size_t first = index;
  while (first > 0 && !(controls[first].style & WS_GROUP) &&
         detail::IsRadio(controls[first - 1].kind))
    --first;
  std::size_t last = index;
  while (last + 1 < controls.size() && detail::IsRadio(controls[last + 1].kind) &&
         !(controls[last + 1].style & WS_GROUP))
    ++last;
  for (std::size_t i = first; i <= last; ++i) {
    Control& c = controls[i];
    const bool checked = i == index;
    if (c.checked == checked) continue;
    c.checked = checked;
    detail::NotifyControlChanged(dialog, c.id);
  }
}

}  // namespace

void Click(HWND dialog, int id) {
  Control* c = ActiveControl(dialog, id);
  if (c == nullptr) return;
  switch (c->kind) {
    case ControlKind::AutoCheckBox:
      CheckDlgButton(dialog, id, c->checked ? 0 : 1);
      break;
    case ControlKind::AutoRadioButton:
      CheckInGroup(dialog, static_cast<std::size_t>(detail::ControlIndex(dialog, id)));
      break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      break;
    default:
      return;  // only buttons are clicked
  }
  MoveFocus(dialog, id);
  detail::SendCommand(dialog, id, BN_CLICKED);
}

void Cancel(HWND dialog) {
  if (dialog == nullptr || dialog->ended) return;
  detail::SendCommand(dialog, IDCANCEL, BN_CLICKED);
}

void Select(HWND dialog, int id, int index) {
  Control* c = ActiveControl(dialog, id);
  if (c == nullptr || c->kind != ControlKind::ListBox) return;
  if (index < -1 || index >= static_cast<int>(c->items.size())) return;
  MoveFocus(dialog, id);
  if (c->selection != index) {
    c->selection = index;
    detail::NotifyControlChanged(dialog, id);
  }
  if (c->style & LBS_NOTIFY) detail::SendCommand(dialog, id, LBN_SELCHANGE);
}

void Type(HWND dialog, int id, const char* text) {
  Control* c = ActiveControl(dialog, id);
  if (c == nullptr || c->kind != ControlKind::Edit || (c->style & ES_READONLY)) return;
  std::string typed = text != nullptr ? text : "";
  const std::size_t limit = EditTypingLimit(*c);
  if (typed.size() > limit) typed.resize(limit);
  if (c->style & ES_UPPERCASE)
    for (char& ch : typed)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  MoveFocus(dialog, id);
  if (c->text != typed) {
    c->text = std::move(typed);
    detail::NotifyControlChanged(dialog, id);
  }
  detail::SendCommand(dialog, id, EN_CHANGE);
}

}  // namespace win::user
