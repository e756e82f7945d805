#include "platform/dialog/tui/list_widget.h"

#include <algorithm>

#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

ListWidget::ListWidget(finalcut::FWidget* parent, ControlHost& host, int index,
                       const CellRect& cells)
    : FWidget(parent), host_(host), index_(index) {
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1},
              finalcut::FSize{static_cast<std::size_t>(cells.width),
                              static_cast<std::size_t>(cells.height)});
  setFocusable();
  bar_ = new finalcut::FScrollbar(finalcut::Orientation::Vertical, this);
  PlaceScrollBar();
  bar_->setMinimum(0);
  bar_->setVisible();
  bar_->addCallback("change-value", [this] { ScrollBarMoved(); });
  setVisibleCursor();
}

// Inside the frame, beside its right-hand line, between its corners.
void ListWidget::PlaceScrollBar() {
  bar_->setGeometry(finalcut::FPoint{std::max(1, static_cast<int>(getWidth()) - 1), 2},
                    finalcut::FSize{1, static_cast<std::size_t>(Rows())});
}

// The bar keeps the length it was given: it is given it again whenever the
// list's place is adjusted (the dialog moved or the terminal changed).
void ListWidget::adjustSize() {
  FWidget::adjustSize();
  if (bar_ == nullptr) return;  // setGeometry in the constructor
  PlaceScrollBar();
  UpdateScrollBar();
}

int ListWidget::Rows() const { return std::max(1, static_cast<int>(getHeight()) - 2); }

void ListWidget::Show(const Control& control) {
  if (shownOnce_ && control.items == items_ && control.selection == selection_ &&
      control.enabled == enabled_)
    return;
  const bool moved = control.selection != selection_;
  shownOnce_ = true;
  items_ = control.items;
  selection_ = control.selection;
  enabled_ = control.enabled;
  if (enabled_ != isEnabled()) setEnable(enabled_);
  ScrollTo(top_);
  if (moved && selection_ >= 0) Reveal(selection_);
  UpdateScrollBar();
  redraw();
}

void ListWidget::ScrollTo(int top) {
  const int last = std::max(0, static_cast<int>(items_.size()) - Rows());
  top_ = std::clamp(top, 0, last);
}

void ListWidget::Reveal(int item) {
  if (item < top_)
    ScrollTo(item);
  else if (item >= top_ + Rows())
    ScrollTo(item - Rows() + 1);
}

void ListWidget::UpdateScrollBar() {
  const int count = static_cast<int>(items_.size());
  bar_->setMaximum(std::max(0, count - Rows()));
  bar_->setPageSize(std::max(count, 1), Rows());
  bar_->calculateSliderValues();
  bar_->setValue(top_);
  bar_->redraw();
}

void ListWidget::ScrollBarMoved() {
  if (!host_.Interactive()) return;
  switch (bar_->getScrollType()) {
    case finalcut::FScrollbar::ScrollType::StepBackward:
      ScrollTo(top_ - 1);
      break;
    case finalcut::FScrollbar::ScrollType::StepForward:
      ScrollTo(top_ + 1);
      break;
    case finalcut::FScrollbar::ScrollType::PageBackward:
      ScrollTo(top_ - Rows());
      break;
    case finalcut::FScrollbar::ScrollType::PageForward:
      ScrollTo(top_ + Rows());
      break;
    case finalcut::FScrollbar::ScrollType::WheelUp:
      ScrollTo(top_ - 3);
      break;
    case finalcut::FScrollbar::ScrollType::WheelDown:
      ScrollTo(top_ + 3);
      break;
    case finalcut::FScrollbar::ScrollType::Jump:
      ScrollTo(bar_->getValue());
      break;
    default:
      break;
  }
  UpdateScrollBar();
  redraw();
}

void ListWidget::draw() {
  const auto& wc = getColorTheme();
  const bool monochrome = finalcut::FVTerm::getFOutput()->isMonochron();
  setColor(wc->list_fg, wc->list_bg);
  finalcut::drawListBorder(this, finalcut::FRect{finalcut::FPoint{1, 1}, getSize()});
  const int width = std::max(1, static_cast<int>(getWidth()) - 3);  // frame and bar
  for (int r = 0; r < Rows(); ++r) {
    const int item = top_ + r;
    const bool selected = item == selection_;
    if (selected && hasFocus())
      setColor(wc->current_element_focus_fg, wc->current_element_focus_bg);
    else if (selected)
      setColor(wc->current_element_fg, wc->current_element_bg);
    else if (enabled_)
      setColor(wc->list_fg, wc->list_bg);
    else
      setColor(wc->label_inactive_fg, wc->list_bg);
    if (selected && monochrome) setReverse(true);
    std::wstring line;
    if (item < static_cast<int>(items_.size()))
      line = FitTail(Decode(items_[static_cast<std::size_t>(item)]).text,
                     static_cast<std::size_t>(width));
    // In cells: a wide character takes two, and the bar must stay put.
    print() << finalcut::FPoint{2, r + 2} << FitCells(line, static_cast<std::size_t>(width));
    if (selected && monochrome) setReverse(false);
  }
  // The cursor sits on the selected entry, so a terminal without colours
  // still shows it.
  if (selection_ >= top_ && selection_ < top_ + Rows())
    setCursorPos(finalcut::FPoint{2, selection_ - top_ + 2});
  else
    setCursorPos(finalcut::FPoint{2, 2});
  // The bar lies on the frame just drawn.
  if (bar_->isShown()) bar_->redraw();
}

void ListWidget::onKeyPress(finalcut::FKeyEvent* ev) {
  const finalcut::FKey key = ev->key();
  ev->accept();
  if (!host_.Interactive() || host_.DialogKey(index_, key)) return;
  const int count = static_cast<int>(items_.size());
  if (count == 0) return;
  int item = selection_;
  switch (key) {
    case finalcut::FKey::Up:
      item = selection_ < 0 ? 0 : selection_ - 1;
      break;
    case finalcut::FKey::Down:
      item = selection_ + 1;
      break;
    case finalcut::FKey::Page_up:
      item = selection_ < 0 ? 0 : selection_ - Rows();
      break;
    case finalcut::FKey::Page_down:
      item = selection_ + Rows();
      break;
    case finalcut::FKey::Home:
      item = 0;
      break;
    case finalcut::FKey::End:
      item = count - 1;
      break;
    default:
      ev->ignore();
      return;
  }
  item = std::clamp(item, 0, count - 1);
  if (item != selection_) host_.Selected(index_, item);
}

void ListWidget::onMouseDown(finalcut::FMouseEvent* ev) {
  if (!host_.Interactive() || ev->getButton() != finalcut::MouseButton::Left) return;
  const int row = ev->getY() - 2;  // inside the frame
  const int col = ev->getX();
  if (row < 0 || row >= Rows() || col < 2 || col >= static_cast<int>(getWidth()) - 1) {
    host_.Focused(index_);
    return;
  }
  const int item = top_ + row;
  if (item < static_cast<int>(items_.size()))
    host_.Selected(index_, item);
  else
    host_.Focused(index_);
}

void ListWidget::onWheel(finalcut::FWheelEvent* ev) {
  if (!host_.Interactive()) return;
  ScrollTo(top_ + (ev->getWheel() == finalcut::MouseWheel::Up ? -3 : 3));
  UpdateScrollBar();
  redraw();
}

void ListWidget::onFocusIn(finalcut::FFocusEvent* ev) {
  FWidget::onFocusIn(ev);
  redraw();
  host_.Focused(index_);
}

// The bar draws its arrows only once it is shown, which is after the list.
void ListWidget::onShow(finalcut::FShowEvent* ev) {
  FWidget::onShow(ev);
  bar_->redraw();
}

void ListWidget::onFocusOut(finalcut::FFocusEvent* ev) {
  FWidget::onFocusOut(ev);
  redraw();
}

}  // namespace win::tui
