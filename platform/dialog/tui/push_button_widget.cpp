#include "platform/dialog/tui/push_button_widget.h"

#include "platform/dialog/tui/mnemonic.h"
#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

void UseDialogButtonLook(finalcut::FWidget& window) {
  for (finalcut::FObject* child : window.getChildren()) {
    if (auto* button = dynamic_cast<finalcut::FButton*>(child)) {
      button->setShadow(false);
      button->unsetClickAnimation();
    }
  }
}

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
  if (control.text != text_ || (control.kind == ControlKind::DefPushButton) != isDefault_) {
    text_ = control.text;
    isDefault_ = control.kind == ControlKind::DefPushButton;
    setText(Decode(text_).text);  // for the toolkit's size hints and hotkey
    redraw();
  }
  if (control.enabled != enabled_) {
    enabled_ = control.enabled;
    setEnable(enabled_);
    redraw();
  }
}

void PushButtonWidget::draw() {
  const auto& wc = getColorTheme();
  const bool focused = hasFocus() && enabled_;
  const bool monochrome = finalcut::FVTerm::getFOutput()->isMonochron();
  if (!enabled_)
    setColor(wc->button_inactive_fg, wc->button_inactive_bg);
  else if (focused)
    setColor(wc->button_active_focus_fg, wc->button_active_focus_bg);
  else
    setColor(wc->button_active_fg, wc->button_active_bg);
  // Without colours a button is light and the focused one dark, with the
  // toolkit's pointers in its margins.
  if (monochrome) setReverse(!focused);
  const std::size_t width = getWidth();
  const ShownCaption caption = CaptionLines(text_.c_str());
  const std::wstring shown = CutToCells(caption.lines.front(), width > 2 ? width - 2 : 0);
  const std::size_t room = width > 2 ? width - 2 : 0;
  const std::size_t before = (room - Cells(shown) + 1) / 2;
  wchar_t left = L' ';
  wchar_t right = L' ';
  if (monochrome && focused) {
    left = L'\u25BA';  // ►
    right = L'\u25C4';  // ◄
  } else if (isDefault_) {
    left = L'<';
    right = L'>';
  }
  print() << finalcut::FPoint{1, 1};
  if (width >= 2) print(left);
  print(std::wstring(before, L' '));
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const bool hotkey = caption.mnemonicLine == 0 && k == caption.mnemonicColumn && enabled_;
    if (hotkey) {
      setColor(wc->button_hotkey_fg,
               focused ? wc->button_active_focus_bg : wc->button_active_bg);
      setUnderline();
    }
    print(shown[k]);
    if (hotkey) {
      unsetUnderline();
      if (focused)
        setColor(wc->button_active_focus_fg, wc->button_active_focus_bg);
      else
        setColor(wc->button_active_fg, wc->button_active_bg);
    }
  }
  print(std::wstring(room - before - Cells(shown), L' '));
  if (width >= 2) print(right);
  if (monochrome) setReverse(false);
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
