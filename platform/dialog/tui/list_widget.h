// The list box of the model: a framed list with a vertical scroll bar.
// Unlike the toolkit's FListBox it can show a list with no entry selected,
// which is how a list starts and how it is after its selected entry was
// deleted. A key or a click that selects an entry is reported to the
// dialog; the scroll bar and the wheel only move the view.
#pragma once
#include <vector>

#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

namespace win::tui {

class ListWidget final : public finalcut::FWidget, public ControlMirror {
 public:
  ListWidget(finalcut::FWidget* parent, ControlHost& host, int index, const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onWheel(finalcut::FWheelEvent* ev) override;
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  void onFocusOut(finalcut::FFocusEvent* ev) override;
  void onShow(finalcut::FShowEvent* ev) override;

 protected:
  void adjustSize() override;

 private:
  void draw() override;
  int Rows() const;
  // Scrolls so that `item` is in view.
  void Reveal(int item);
  void ScrollTo(int top);
  void UpdateScrollBar();
  void ScrollBarMoved();
  void PlaceScrollBar();

  ControlHost& host_;
  int index_;
  finalcut::FScrollbar* bar_ = nullptr;
  std::vector<std::string> items_;
  int selection_ = -1;
  int top_ = 0;
  bool enabled_ = true;
  bool shownOnce_ = false;
};

}  // namespace win::tui
