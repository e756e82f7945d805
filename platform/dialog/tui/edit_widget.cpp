#include "platform/dialog/tui/edit_widget.h"

#include <cstdint>

namespace win::tui {
namespace {

using finalcut::FKey;

bool IsBackspace(FKey key) {
  return key == FKey::Backspace || key == FKey::Erase || static_cast<std::uint32_t>(key) == 0x7F;
}

// A key that types a character: the toolkit gives them their code point;
// keys without one (arrows, F-keys, Alt+key) lie above Unicode.
bool IsCharacter(FKey key) {
  const auto code = static_cast<std::uint32_t>(key);
  return code >= 0x20 && code != 0x7F && code <= 0x10FFFF;
}

}  // namespace

EditWidget::EditWidget(finalcut::FWidget* parent, ControlHost& host, int index,
                       const Control& control, const CellRect& cells)
    : FWidget(parent),
      host_(host),
      index_(index),
      upperCase_((control.style & ES_UPPERCASE) != 0),
      readOnly_((control.style & ES_READONLY) != 0),
      limit_(EditTypingLimit(control)),
      shown_(Decode("")) {
  setFocusable();
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1},
              finalcut::FSize{static_cast<std::size_t>(std::max(1, cells.width)), 1});
}

void EditWidget::Show(const Control& control) {
  bool changed = false;
  if (control.text != bytes_ || Decode(control.text).text != text_) {
    bytes_ = control.text;
    shown_ = Decode(bytes_);
    if (shown_.text != text_) {
      // The program changed the text: the cursor goes to its end.
      text_ = shown_.text;
      cursor_ = text_.size();
      KeepCursorInView();
      changed = true;
    }
  }
  if (control.enabled != enabled_) {
    enabled_ = control.enabled;
    setEnable(enabled_);
    changed = true;
  }
  if (changed) redraw();
}

// The cells from the first character shown to the cursor.
std::size_t EditWidget::CursorColumn() const {
  const std::size_t from = std::min(offset_, text_.size());
  return Cells(text_.substr(from, cursor_ > from ? cursor_ - from : 0));
}

// A text that fits stays in place (a full field shows its cursor on its
// last cell); a longer one scrolls so that the cursor, which may stand
// after the last character, is in view. Widths are cells: a wide
// character takes two.
void EditWidget::KeepCursorInView() {
  const std::size_t width = getWidth();
  if (Cells(text_) <= width) {
    offset_ = 0;
    return;
  }
  if (cursor_ < offset_) offset_ = cursor_;
  // The cursor needs a cell of its own, after what stands before it.
  while (offset_ < cursor_ && CursorColumn() + 1 > width) ++offset_;
}

bool EditWidget::Insert(wchar_t c) {
  // A field that does not scroll takes what fits its cells.
  if (readOnly_) return false;
  if (limit_ != SIZE_MAX && Cells(text_) + Cells(c) > limit_) return false;
  if (upperCase_ && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  text_.insert(cursor_, 1, c);
  ++cursor_;
  return true;
}

void EditWidget::Erase(std::size_t at) { text_.erase(at, 1); }

void EditWidget::Report() {
  KeepCursorInView();
  redraw();
  host_.Edited(index_, EncodeEdit(bytes_, shown_, text_));
}

void EditWidget::onKeyPress(finalcut::FKeyEvent* ev) {
  const FKey key = ev->key();
  ev->accept();
  if (!host_.Interactive() || host_.DialogKey(index_, key)) return;
  switch (key) {
    case FKey::Left:
      if (cursor_ > 0) --cursor_;
      break;
    case FKey::Right:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case FKey::Home:
    case FKey::Ctrl_a:
      cursor_ = 0;
      break;
    case FKey::End:
    case FKey::Ctrl_e:
      cursor_ = text_.size();
      break;
    case FKey::Up:
    case FKey::Down:
      return;  // a one-line field has nowhere to go
    case FKey::Del_char:
    case FKey::Ctrl_d:
      if (!readOnly_ && cursor_ < text_.size()) {
        Erase(cursor_);
        Report();
      }
      return;
    default:
      if (IsBackspace(key)) {
        if (!readOnly_ && cursor_ > 0) {
          --cursor_;
          Erase(cursor_);
          Report();
        }
        return;
      }
      if (IsCharacter(key)) {
        if (Insert(static_cast<wchar_t>(key))) Report();
        return;
      }
      ev->ignore();  // F-keys and the like are the dialog's
      return;
  }
  KeepCursorInView();
  redraw();
}

void EditWidget::onMouseDown(finalcut::FMouseEvent* ev) {
  if (!host_.Interactive() || ev->getButton() != finalcut::MouseButton::Left) return;
  if (hasFocus()) {
    // The character under the click's cell.
    const std::size_t column = static_cast<std::size_t>(std::max(0, ev->getX() - 1));
    std::size_t k = std::min(offset_, text_.size());
    for (std::size_t used = 0; k < text_.size() && used + Cells(text_[k]) <= column; ++k)
      used += Cells(text_[k]);
    cursor_ = k;
    KeepCursorInView();
    redraw();
  }
  host_.Focused(index_);
}

void EditWidget::onFocusIn(finalcut::FFocusEvent* ev) {
  FWidget::onFocusIn(ev);
  cursor_ = text_.size();
  KeepCursorInView();
  redraw();
  host_.Focused(index_);
}

void EditWidget::onFocusOut(finalcut::FFocusEvent* ev) {
  FWidget::onFocusOut(ev);
  redraw();
}

void EditWidget::draw() {
  const auto& wc = getColorTheme();
  const bool focused = hasFocus();
  // A field that takes no typing is shown as a value on the dialog, not
  // as a place to type: the dialog's colours, and no reverse video on a
  // terminal without colours; its focus still shows as the cursor.
  if (readOnly_)
    setColor(wc->label_fg, wc->label_bg);
  else if (!enabled_)
    setColor(wc->inputfield_inactive_fg, wc->inputfield_inactive_bg);
  else if (focused)
    setColor(wc->inputfield_active_focus_fg, wc->inputfield_active_focus_bg);
  else
    setColor(wc->inputfield_active_fg, wc->inputfield_active_bg);
  const bool monochrome = finalcut::FVTerm::getFOutput()->isMonochron() && !readOnly_;
  if (monochrome) setReverse(true);
  const std::size_t width = getWidth();
  const std::wstring view =
      focused ? text_.substr(std::min(offset_, text_.size())) : FitTail(text_, width);
  print() << finalcut::FPoint{1, 1} << FitCells(view, width);
  if (monochrome) setReverse(false);
  if (focused) {
    setVisibleCursor(true);
    const std::size_t column = std::min(CursorColumn(), width - 1);
    setCursorPos(finalcut::FPoint{static_cast<int>(column) + 1, 1});
  } else {
    setVisibleCursor(false);
  }
}

}  // namespace win::tui
