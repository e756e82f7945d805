#include "platform/dialog/tui/dialog_window.h"

#include <cstdint>
#include <string>

#include "platform/dialog/tui/edit_widget.h"
#include "platform/dialog/tui/list_widget.h"
#include "platform/dialog/tui/mnemonic.h"
#include "platform/dialog/tui/push_button_widget.h"
#include "platform/dialog/tui/shown_text.h"
#include "platform/dialog/tui/tab_order.h"
#include "platform/dialog/tui/terminal_front_end.h"
#include "platform/dialog/tui/text_widgets.h"
#include "platform/dialog/tui/toggle_widget.h"
#include "platform/dialog_internal.h"

namespace win::tui {
namespace {

using finalcut::FKey;

// The frame around the client area: the title bar and the top border
// above, a border on the other three sides.
constexpr int kFrameWidth = 2;
constexpr int kFrameHeight = 3;

// Progress is sent to the terminal at most this often; what is drawn in
// between reaches it with the next send, or when the event loop runs.
constexpr auto kFlushInterval = std::chrono::milliseconds(30);

bool IsPushButton(ControlKind k) {
  return k == ControlKind::PushButton || k == ControlKind::DefPushButton;
}

bool IsToggle(ControlKind k) {
  return k == ControlKind::CheckBox || k == ControlKind::AutoCheckBox || detail::IsRadio(k);
}

// Kinds whose text is a caption with a mnemonic; an edit's or a list's
// text is data, whatever `&` it holds.
bool HasCaption(ControlKind k) {
  return IsPushButton(k) || IsToggle(k) || k == ControlKind::Static ||
         k == ControlKind::CenteredStatic || k == ControlKind::GroupBox;
}

// The character Alt+key typed, folded to upper case; 0 for other keys.
char AltCharacter(FKey key) {
  const auto code = static_cast<std::uint32_t>(key);
  const auto first = static_cast<std::uint32_t>(FKey::Meta_a) - 'a';  // Meta + ASCII
  if (code < first + ' ' || code > first + '~') return 0;
  char c = static_cast<char>(code - first);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

}  // namespace

DialogWindow::DialogWindow(finalcut::FWidget* parent, HWND model)
    : FDialog(parent), model_(model), cells_(LayOutDialog(*model->tmpl)) {
  const char* caption = model_->tmpl->caption != nullptr ? model_->tmpl->caption : "";
  setText(Decode(caption).text);
  setModal();
  setResizeable(false);
  setMinimizable(false);
  // The widgets are made inside the dialog's whole size (one made in a
  // smaller dialog is cut to fit it).
  setGeometry(finalcut::FPoint{1, 1},
              finalcut::FSize{static_cast<std::size_t>(cells_.width + kFrameWidth),
                              static_cast<std::size_t>(cells_.height + kFrameHeight)},
              false);
  CreateWidgets();
  FitTerminal();
}

void DialogWindow::CreateWidgets() {
  mirrors_.assign(model_->controls.size(), nullptr);
  for (std::size_t i = 0; i < model_->controls.size(); ++i) {
    const Control& c = model_->controls[i];
    const ControlCells& cells = cells_.controls[i];
    const int index = static_cast<int>(i);
    ControlHost& host = *this;
    switch (c.kind) {
      case ControlKind::GroupBox:
        mirrors_[i] = new GroupBoxWidget(this, cells.rect);
        break;
      case ControlKind::Static:
      case ControlKind::CenteredStatic:
        mirrors_[i] = new StaticTextWidget(this, c.kind == ControlKind::CenteredStatic, cells.rect);
        break;
      case ControlKind::PushButton:
      case ControlKind::DefPushButton:
        mirrors_[i] = new PushButtonWidget(this, host, index, cells.rect);
        break;
      case ControlKind::CheckBox:
      case ControlKind::AutoCheckBox:
        mirrors_[i] = new CheckBoxWidget(this, host, index, cells);
        break;
      case ControlKind::RadioButton:
      case ControlKind::AutoRadioButton:
        mirrors_[i] = new RadioButtonWidget(this, host, index, cells);
        break;
      case ControlKind::Edit:
        mirrors_[i] = new EditWidget(this, host, index, c, cells.rect);
        break;
      case ControlKind::ListBox:
        mirrors_[i] = new ListWidget(this, host, index, cells.rect);
        break;
    }
  }
}

void DialogWindow::Run() {
  FitTerminal();
  ShowAll();
  exec();
}

template <class Action>
void DialogWindow::Act(Action action) {
  ++busy_;
  action();
  --busy_;
  if (model_->ended) {
    finishing_ = true;
    FDialog::hide();  // leaves the toolkit's loop of this dialog
    return;
  }
  ShowAll();
}

bool DialogWindow::Interactive() const {
  const TerminalFrontEnd* frontEnd = ActiveTerminalFrontEnd();
  const bool covered = frontEnd != nullptr && frontEnd->Covered();
  return busy_ == 0 && !covered && !finishing_ && !model_->ended;
}

void DialogWindow::Clicked(int index) {
  if (!Interactive()) return;
  const int id = ControlAt(index).id;
  Act([&] { user::Click(model_, id); });
}

// Enter and a push button's mnemonic press the button where the focus
// is: the focus stays there unless the procedure moves it.
void DialogWindow::PressKeepingFocus(int index) {
  const int before = model_->focus;
  const int id = ControlAt(index).id;
  Act([&] {
    user::Click(model_, id);
    if (model_->focus == index && before >= 0) model_->focus = before;
  });
}

void DialogWindow::Selected(int index, int item) {
  if (!Interactive()) return;
  const int id = ControlAt(index).id;
  Act([&] { user::Select(model_, id, item); });
}

void DialogWindow::Edited(int index, const std::string& text) {
  if (!Interactive()) return;
  const int id = ControlAt(index).id;
  Act([&] { user::Type(model_, id, text.c_str()); });
}

void DialogWindow::Focused(int index) {
  if (!Interactive() || model_->focus == index) return;
  FocusIndex(index);
}

void DialogWindow::FocusIndex(int index) {
  const Control& c = ControlAt(index);
  if (c.id != -1)
    SetDlgItemFocus(model_, c.id);
  else if (CanTakeFocus(c))
    model_->focus = index;  // no number to set it by
  ShowFocus();
}

const Control& DialogWindow::ControlAt(int index) const {
  return model_->controls[static_cast<std::size_t>(index)];
}

void DialogWindow::ShowAll() {
  for (std::size_t i = 0; i < mirrors_.size(); ++i)
    if (mirrors_[i] != nullptr) mirrors_[i]->Show(model_->controls[i]);
  ShowNote();
  ShowFocus();
}

void DialogWindow::SetNote(int id, const std::string& note) {
  noteIndex_ = detail::ControlIndex(model_, id);
  note_ = Decode(note).text;
  ShowNote();
}

// The note sits in the row below the control, its right end under the
// control's, a blank either side (over a group's border there, as a
// caption would).
void DialogWindow::ShowNote() {
  if (noteIndex_ < 0) return;
  const ControlCells& cells = cells_.controls[static_cast<std::size_t>(noteIndex_)];
  const bool shown = !note_.empty() && !ControlAt(noteIndex_).text.empty();
  const std::wstring text = L" " + note_ + L" ";
  const auto width = static_cast<int>(text.size());
  if (noteLabel_ == nullptr) {
    if (!shown) return;
    noteLabel_ = new finalcut::FLabel(this);
  }
  noteLabel_->setGeometry(
      finalcut::FPoint{std::max(1, cells.rect.col + cells.rect.width - width + 2),
                       cells.rect.row + cells.rect.height + 1},
      finalcut::FSize{static_cast<std::size_t>(width), 1});
  noteLabel_->setText(finalcut::FString(text));
  if (shown && !noteLabel_->isShown()) noteLabel_->show();
  if (!shown && noteLabel_->isShown()) {
    noteLabel_->hide();
    redraw();  // what the note covered
  }
  if (shown) noteLabel_->redraw();
}

// The toolkit's focus follows the model's; a control the procedure has
// disabled passes the focus on, as the user could not leave it otherwise.
void DialogWindow::ShowFocus() {
  const int f = model_->focus;
  if (f < 0 || f >= static_cast<int>(mirrors_.size())) return;
  if (!ControlAt(f).enabled) {
    const int next = NextFocusable(f, +1, true);
    if (next >= 0 && next != f) FocusIndex(next);
    return;
  }
  if (mirrors_[static_cast<std::size_t>(f)] == nullptr) return;
  finalcut::FWidget& w = mirrors_[static_cast<std::size_t>(f)]->Widget();
  if (w.hasFocus() || !w.isShown()) return;
  finalcut::setWidgetFocus(&w);
  // Keys that came in with the one that moved the focus go where it is now.
  finalcut::FApplication::setKeyboardWidget(&w);
}

void DialogWindow::ControlChanged(int id) {
  const int index = detail::ControlIndex(model_, id);
  if (index < 0) return;
  if (mirrors_[static_cast<std::size_t>(index)] != nullptr)
    mirrors_[static_cast<std::size_t>(index)]->Show(ControlAt(index));
  if (index == noteIndex_) ShowNote();
  if (model_->focus == index) ShowFocus();
  Flush();
}

void DialogWindow::Flush() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFlush_ < kFlushInterval) return;
  lastFlush_ = now;
  // No loop turns while the procedure runs: the front end looks at the
  // terminal here (its size, a stop) before the progress goes out.
  if (TerminalFrontEnd* frontEnd = ActiveTerminalFrontEnd()) frontEnd->Pump();
  forceTerminalUpdate();
}

// ---- keys ----

bool DialogWindow::DialogKey(int index, FKey key) {
  if (key == FKey::Ctrl_l) {
    if (TerminalFrontEnd* frontEnd = ActiveTerminalFrontEnd()) frontEnd->RedrawWhole();
    return true;
  }
  if (!Interactive()) return true;
  if (finalcut::isEscapeKey(key)) {
    Act([&] { user::Cancel(model_); });
    return true;
  }
  if (key == FKey::Tab || key == FKey::Back_tab) {
    TabTo(key == FKey::Tab ? +1 : -1);
    return true;
  }
  if (finalcut::isEnterKey(key)) {
    PressDefault(index);
    return true;
  }
  // Every Alt key is taken: the toolkit would switch windows on Alt+1..9.
  if (const char c = AltCharacter(key)) {
    Mnemonic(c);
    return true;
  }
  const bool back = key == FKey::Up || key == FKey::Left;
  const bool forward = key == FKey::Down || key == FKey::Right;
  if ((back || forward) && index >= 0) {
    const ControlKind k = ControlAt(index).kind;
    if (IsPushButton(k) || IsToggle(k)) {
      ArrowInGroup(index, forward ? +1 : -1);
      return true;
    }
  }
  return false;
}

// The next control in template order, round the end, that the user can
// put the focus on; only tab stops for Tab unless the template has none.
int DialogWindow::NextFocusable(int from, int direction, bool tabStops) const {
  return tui::NextFocusable(model_->controls, from, direction, tabStops);
}

void DialogWindow::TabTo(int direction) {
  int next = NextFocusable(model_->focus, direction, true);
  if (next < 0) return;
  // Into a group of radio buttons, Tab goes to the one that is checked.
  if (detail::IsRadio(ControlAt(next).kind) && !ControlAt(next).checked) {
    for (int i = next + 1; i < static_cast<int>(model_->controls.size()); ++i) {
      const Control& c = ControlAt(i);
      if (!detail::IsRadio(c.kind) || (c.style & WS_GROUP)) break;
      if (c.checked && c.enabled) {
        next = i;
        break;
      }
    }
  }
  FocusIndex(next);
}

// Arrow keys move within the control's group (up to the next WS_GROUP);
// a radio button reached this way is clicked, as the dialog manager does.
void DialogWindow::ArrowInGroup(int index, int direction) {
  const int n = static_cast<int>(model_->controls.size());
  int first = index;
  while (first > 0 && !(ControlAt(first).style & WS_GROUP)) --first;
  int last = index;
  while (last + 1 < n && !(ControlAt(last + 1).style & WS_GROUP)) ++last;
  const int size = last - first + 1;
  int i = index;
  for (int k = 1; k < size; ++k) {
    i = first + ((i - first + direction) % size + size) % size;
    const Control& c = ControlAt(i);
    if (!c.enabled || !CanTakeFocus(c)) continue;
    if (detail::IsRadio(c.kind)) {
      const int id = c.id;
      Act([&] { user::Click(model_, id); });
    } else {
      FocusIndex(i);
    }
    return;
  }
}

// Enter presses the push button that has the focus, else the default
// button; a dialog without one gets IDOK, as Windows sends it.
void DialogWindow::PressDefault(int index) {
  if (index >= 0 && IsPushButton(ControlAt(index).kind)) {
    Clicked(index);
    return;
  }
  for (std::size_t i = 0; i < model_->controls.size(); ++i) {
    const Control& c = model_->controls[i];
    if (c.kind != ControlKind::DefPushButton) continue;
    if (c.enabled) PressKeepingFocus(static_cast<int>(i));
    return;
  }
  Act([&] { detail::SendCommand(model_, IDOK, BN_CLICKED); });
}

// Alt and a mnemonic: the next control after the focus that has it. A
// button is clicked; a text or a group box passes the focus to the control
// after it. Disabled controls do not answer.
void DialogWindow::Mnemonic(char key) {
  const int n = static_cast<int>(model_->controls.size());
  int i = model_->focus < 0 ? -1 : model_->focus;
  for (int k = 0; k < n; ++k) {
    i = (i + 1) % n;
    const Control& c = ControlAt(i);
    if (!HasCaption(c.kind) || MnemonicKey(c.text.c_str()) != key || !c.enabled) continue;
    if (IsPushButton(c.kind)) {
      PressKeepingFocus(i);
    } else if (IsToggle(c.kind)) {
      const int id = c.id;
      Act([&] { user::Click(model_, id); });
    } else {
      const int next = NextFocusable(i, +1, false);
      if (next >= 0) FocusIndex(next);
    }
    return;
  }
}

void DialogWindow::onKeyPress(finalcut::FKeyEvent* ev) {
  if (getMoveSizeWidget() != nullptr) {
    FDialog::onKeyPress(ev);  // moving the dialog with the keyboard
    return;
  }
  if (!Interactive() || DialogKey(-1, ev->key())) {
    ev->accept();
    return;
  }
  FDialog::onKeyPress(ev);  // the dialog menu key
}

void DialogWindow::onMouseDown(finalcut::FMouseEvent* ev) {
  if (busy_ == 0) FDialog::onMouseDown(ev);
}

void DialogWindow::onMouseUp(finalcut::FMouseEvent* ev) {
  if (busy_ == 0) FDialog::onMouseUp(ev);
}

void DialogWindow::onMouseMove(finalcut::FMouseEvent* ev) {
  if (busy_ == 0) FDialog::onMouseMove(ev);
}

void DialogWindow::onMouseDoubleClick(finalcut::FMouseEvent* ev) {
  if (busy_ == 0) FDialog::onMouseDoubleClick(ev);
}

// ---- closing ----

void DialogWindow::onClose(finalcut::FCloseEvent* ev) {
  ev->ignore();
  if (Interactive()) Act([&] { user::Cancel(model_); });
}

void DialogWindow::hide() {
  if (finishing_ || model_->ended) {
    FDialog::hide();
    return;
  }
  if (Interactive()) Act([&] { user::Cancel(model_); });
}

// ---- the terminal's size ----

void DialogWindow::onShow(finalcut::FShowEvent* ev) {
  FDialog::onShow(ev);
  ShowFocus();
}

void DialogWindow::adjustSize() {
  FDialog::adjustSize();
  FitTerminal();
}

int DialogWindow::NeededWidth() const { return cells_.width + kFrameWidth; }

int DialogWindow::NeededHeight() const { return cells_.height + kFrameHeight; }

std::wstring DialogWindow::Caption() const { return getText().toWString(); }

// A dialog larger than the terminal keeps its size at the top left corner;
// the front end covers the terminal until it is large enough.
void DialogWindow::FitTerminal() {
  if (fitting_) return;  // setGeometry adjusts the size again
  fitting_ = true;
  const auto termW = static_cast<int>(getDesktopWidth());
  const auto termH = static_cast<int>(getDesktopHeight());
  const int needW = NeededWidth();
  const int needH = NeededHeight();
  setGeometry(finalcut::FPoint{std::max(1, 1 + (termW - needW) / 2),
                               std::max(1, 1 + (termH - needH) / 2)},
              finalcut::FSize{static_cast<std::size_t>(needW), static_cast<std::size_t>(needH)});
  // Only the window on top takes the focus back: one that a box or
  // another dialog covers would take the keys meant for it.
  if (isWindowActive()) ShowFocus();
  fitting_ = false;
}

}  // namespace win::tui
