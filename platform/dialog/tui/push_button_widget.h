// A push button of the model on the toolkit's FButton.
#pragma once
#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

#include <string>

namespace win::tui {

// Gives the buttons of a window the toolkit makes (the Open dialog, a
// message box) the look of the dialogs' own: flat, without a shadow.
void UseDialogButtonLook(finalcut::FWidget& window);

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
  // The button as the toolkit's look has it, flat, with the default
  // button's margins showing "<" and ">", as dialog programs on terminals
  // mark the button that Enter presses (the toolkit has no look for it).
  void draw() override;

  ControlHost& host_;
  int index_;
  std::string text_;
  bool enabled_ = true;
  bool isDefault_ = false;
};

}  // namespace win::tui
