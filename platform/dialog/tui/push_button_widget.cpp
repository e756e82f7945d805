#include "platform/dialog/tui/push_button_widget.h"

#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

PushButtonWidget::PushButtonWidget(finalcut::FWidget* parent, ControlHost& host, int index,
                                   const CellRect& cells)
    : FButton(parent), host_(host), index_(index) {
  setShadow(false);
  unsetClickAnimation();
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1},
              finalcut::FSize{static_cast<std::size_t>(cells.width), 1});
  addCallback("clicked", [this] { host_.Clicked(index_); });
}

void PushButtonWidget::Show(const Control& control) {
  if (control.text != text_) {
    text_ = control.text;
    setText(Decode(text_).text);
    redraw();
  }
  if (control.enabled != enabled_) {
    enabled_ = control.enabled;
    setEnable(enabled_);
    redraw();
  }
}

void PushButtonWidget::onKeyPress(finalcut::FKeyEvent* ev) {
  if (!host_.Interactive() || host_.DialogKey(index_, ev->key())) {
    ev->accept();
    return;
  }
  FButton::onKeyPress(ev);  // Space presses the button
}

void PushButtonWidget::onMouseDown(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) FButton::onMouseDown(ev);
}

void PushButtonWidget::onMouseUp(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) FButton::onMouseUp(ev);
}

void PushButtonWidget::onFocusIn(finalcut::FFocusEvent* ev) {
  FButton::onFocusIn(ev);
  host_.Focused(index_);
}

}  // namespace win::tui
