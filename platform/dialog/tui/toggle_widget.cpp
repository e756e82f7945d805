#include "platform/dialog/tui/toggle_widget.h"

#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

template <class Button>
ToggleWidget<Button>::ToggleWidget(finalcut::FWidget* parent, ControlHost& host, int index,
                                   const ControlCells& cells)
    : Button(parent), host_(host), index_(index), cells_(cells.rect) {
  if (cells.compactMark) {
    // "[ ]text": the mark and no blank, where a row has no room for more.
    this->setButtonWidth(kCompactMarkColumns);
    this->setLabelOffsetPos(kCompactMarkColumns);
  }
  this->setGeometry(finalcut::FPoint{cells_.col + 1, cells_.row + 1},
                    finalcut::FSize{static_cast<std::size_t>(cells_.width), 1});
}

template <class Button>
void ToggleWidget<Button>::Show(const Control& control) {
  bool changed = false;
  if (control.text != text_) {
    text_ = control.text;
    this->setText(Decode(text_).text);
    // setText sizes the button to its text; the layout's cells count.
    this->setGeometry(finalcut::FPoint{cells_.col + 1, cells_.row + 1},
                      finalcut::FSize{static_cast<std::size_t>(cells_.width), 1});
    changed = true;
  }
  if (control.checked != checked_) {
    checked_ = control.checked;
    this->setChecked(checked_);
    changed = true;
  }
  if (control.enabled != enabled_) {
    enabled_ = control.enabled;
    this->setEnable(enabled_);
    changed = true;
  }
  if (changed) this->redraw();
}

template <class Button>
void ToggleWidget<Button>::onKeyPress(finalcut::FKeyEvent* ev) {
  const finalcut::FKey key = ev->key();
  ev->accept();
  if (!host_.Interactive() || host_.DialogKey(index_, key)) return;
  if (key == finalcut::FKey::Space) {
    host_.Clicked(index_);
    return;
  }
  // Every other key is left to the dialog; the toolkit's button would
  // check itself on some of them.
  ev->ignore();
}

template <class Button>
void ToggleWidget<Button>::onMouseDown(finalcut::FMouseEvent* ev) {
  if (host_.Interactive()) Button::onMouseDown(ev);  // takes the focus
}

template <class Button>
void ToggleWidget<Button>::onMouseUp(finalcut::FMouseEvent* ev) {
  if (!host_.Interactive() || ev->getButton() != finalcut::MouseButton::Left) return;
  if (this->getTermGeometry().contains(ev->getTermPos())) host_.Clicked(index_);
}

template <class Button>
void ToggleWidget<Button>::onFocusIn(finalcut::FFocusEvent* ev) {
  Button::onFocusIn(ev);
  host_.Focused(index_);
}

template class ToggleWidget<finalcut::FCheckBox>;
template class ToggleWidget<finalcut::FRadioButton>;

}  // namespace win::tui
