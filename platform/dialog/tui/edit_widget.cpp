#include "platform/dialog/tui/edit_widget.h"

#include <cstdint>

namespace win::tui {

EditWidget::EditWidget(finalcut::FWidget* parent, ControlHost& host, int index,
                       const Control& control, const CellRect& cells)
    : FLineEdit(parent),
      host_(host),
      index_(index),
      upperCase_((control.style & ES_UPPERCASE) != 0),
      shown_(Decode("")) {
  unsetShadow();
  setReadOnly((control.style & ES_READONLY) != 0);
  const std::size_t limit = EditTypingLimit(control);
  if (limit != SIZE_MAX) setMaxLength(limit);
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1},
              finalcut::FSize{static_cast<std::size_t>(cells.width), 1});
  addCallback("changed", [this] { TextChanged(); });
}

void EditWidget::Show(const Control& control) {
  bool changed = false;
  const ShownString shown = Decode(control.text);
  // What is on the screen may already be the model's text (the user typed
  // it): leave it, and the cursor, alone then.
  if (shown.text != getText().toWString()) {
    showing_ = true;
    setText(shown.text);
    showing_ = false;
    changed = true;
  }
  bytes_ = control.text;
  shown_ = shown;
  if (control.enabled != enabled_) {
    enabled_ = control.enabled;
    setEnable(enabled_);
    changed = true;
  }
  if (changed) redraw();
}

void EditWidget::TextChanged() {
  if (showing_) return;
  host_.Edited(index_, EncodeEdit(bytes_, shown_, getText().toWString()));
}

void EditWidget::onKeyPress(finalcut::FKeyEvent* ev) {
  const finalcut::FKey key = ev->key();
  if (!host_.Interactive() || host_.DialogKey(index_, key)) {
    ev->accept();
    return;
  }
  if (key == finalcut::FKey::Up || key == finalcut::FKey::Down) {
    ev->accept();  // a one-line field has nowhere to go
    return;
  }
  const auto code = static_cast<std::uint32_t>(key);
  if (upperCase_ && code >= 'a' && code <= 'z') {
    finalcut::FKeyEvent upper(finalcut::Event::KeyPress,
                              static_cast<finalcut::FKey>(code - 'a' + 'A'));
    FLineEdit::onKeyPress(&upper);
    if (upper.isAccepted()) ev->accept();
    return;
  }
  FLineEdit::onKeyPress(ev);
}

void EditWidget::onMouseDown(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) FLineEdit::onMouseDown(ev);
}

void EditWidget::onMouseUp(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) FLineEdit::onMouseUp(ev);
}

void EditWidget::onMouseMove(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) FLineEdit::onMouseMove(ev);
}

void EditWidget::onFocusIn(finalcut::FFocusEvent* ev) {
  FLineEdit::onFocusIn(ev);
  host_.Focused(index_);
}

}  // namespace win::tui
