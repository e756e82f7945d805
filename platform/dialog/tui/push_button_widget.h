// A push button of the model on the toolkit's FButton.
#pragma once
#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

namespace win::tui {

class PushButtonWidget final : public finalcut::FButton, public ControlMirror {
 public:
  PushButtonWidget(finalcut::FWidget* parent, ControlHost& host, int index, const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseUp(finalcut::FMouseEvent* ev) override;
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  // Mnemonics belong to the dialog, which knows the model's rules for them.
  void addAccelerator(finalcut::FKey, finalcut::FWidget*) & override {}

 private:
  ControlHost& host_;
  int index_;
  std::string text_;
  bool enabled_ = true;
};

}  // namespace win::tui
