// An edit field of the model on the toolkit's FLineEdit. Typing is
// reported as the field's new text; the model decides what it keeps
// (upper case, a read-only field, a field that takes only what fits).
#pragma once
#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"
#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

class EditWidget final : public finalcut::FLineEdit, public ControlMirror {
 public:
  EditWidget(finalcut::FWidget* parent, ControlHost& host, int index, const Control& control,
             const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseUp(finalcut::FMouseEvent* ev) override;
  void onMouseMove(finalcut::FMouseEvent* ev) override;
  void onAccel(finalcut::FAccelEvent*) override {}
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  void addAccelerator(finalcut::FKey, finalcut::FWidget*) & override {}

 private:
  void TextChanged();

  ControlHost& host_;
  int index_;
  bool upperCase_;
  std::string bytes_;  // the model's text as last shown
  ShownString shown_;  // and how it was shown
  bool enabled_ = true;
  bool showing_ = false;
};

}  // namespace win::tui
