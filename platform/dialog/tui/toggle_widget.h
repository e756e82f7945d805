// Check boxes and radio buttons of the model on the toolkit's FCheckBox
// and FRadioButton. The toolkit's buttons check themselves when clicked;
// these only report the click, and show the check the model then holds
// (an automatic button has changed itself in the model, a plain one
// changes only when the dialog procedure says so).
#pragma once
#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

namespace win::tui {

template <class Button>
class ToggleWidget final : public Button, public ControlMirror {
 public:
  ToggleWidget(finalcut::FWidget* parent, ControlHost& host, int index, const ControlCells& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseUp(finalcut::FMouseEvent* ev) override;
  void onWheel(finalcut::FWheelEvent*) override {}
  void onAccel(finalcut::FAccelEvent*) override {}
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  void addAccelerator(finalcut::FKey, finalcut::FWidget*) & override {}

 private:
  ControlHost& host_;
  int index_;
  CellRect cells_;
  std::string text_;
  bool checked_ = false;
  bool enabled_ = true;
};

using CheckBoxWidget = ToggleWidget<finalcut::FCheckBox>;
using RadioButtonWidget = ToggleWidget<finalcut::FRadioButton>;

}  // namespace win::tui
