#include "platform/dialog/tui/text_widgets.h"

#include "platform/dialog/tui/mnemonic.h"
#include "platform/dialog/tui/shown_text.h"

namespace win::tui {
namespace {

finalcut::FSize SizeOf(const CellRect& cells) {
  return finalcut::FSize{static_cast<std::size_t>(std::max(1, cells.width)),
                         static_cast<std::size_t>(std::max(1, cells.height))};
}

}  // namespace

void PrintMarked(finalcut::FWidget& widget, const std::wstring& text, std::size_t mnemonic,
                 bool enabled) {
  const auto& wc = finalcut::FWidget::getColorTheme();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == mnemonic && enabled) {
      widget.setColor(wc->label_hotkey_fg, wc->label_hotkey_bg);
      widget.setUnderline();
      widget.print(text[i]);
      widget.unsetUnderline();
      widget.setColor(wc->label_fg, wc->label_bg);
    } else {
      widget.print(text[i]);
    }
  }
}

StaticTextWidget::StaticTextWidget(finalcut::FWidget* parent, bool centred, const CellRect& cells)
    : FWidget(parent), centred_(centred) {
  unsetFocusable();
  setDisable();  // the toolkit gives clicks to the first enabled widget under them
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1}, SizeOf(cells));
}

void StaticTextWidget::Show(const Control& control) {
  if (shownOnce_ && control.text == text_ && control.enabled == enabled_) return;
  shownOnce_ = true;
  text_ = control.text;
  enabled_ = control.enabled;
  redraw();
}

void StaticTextWidget::draw() {
  const auto& wc = getColorTheme();
  if (enabled_)
    setColor(wc->label_fg, wc->label_bg);
  else
    setColor(wc->label_inactive_fg, wc->label_inactive_bg);
  // Blanks over the text's own cells. The toolkit's clearArea can reach
  // the whole terminal (it cleared the screen when the percentage label
  // was enabled on a terminal with background colour erase), leaving only
  // the cells drawn after it.
  const std::size_t width = getWidth();
  for (std::size_t l = 0; l < getHeight(); ++l)
    print() << finalcut::FPoint{1, static_cast<int>(l) + 1} << std::wstring(width, L' ');
  const ShownCaption m = CaptionLines(text_.c_str());
  for (std::size_t l = 0; l < m.lines.size() && l < getHeight(); ++l) {
    const std::wstring line = CutToCells(m.lines[l], width);
    const std::size_t left = centred_ ? (width - Cells(line)) / 2 : 0;
    print() << finalcut::FPoint{static_cast<int>(left) + 1, static_cast<int>(l) + 1};
    PrintMarked(*this, line, l == m.mnemonicLine ? m.mnemonicColumn : std::wstring::npos, enabled_);
  }
}

GroupBoxWidget::GroupBoxWidget(finalcut::FWidget* parent, const CellRect& cells) : FWidget(parent) {
  unsetFocusable();
  // The toolkit gives a click to the first enabled widget under it; a
  // group box lies under the controls it holds.
  setDisable();
  setGeometry(finalcut::FPoint{cells.col + 1, cells.row + 1}, SizeOf(cells));
}

void GroupBoxWidget::Show(const Control& control) {
  if (shownOnce_ && control.text == text_ && control.enabled == enabled_) return;
  shownOnce_ = true;
  text_ = control.text;
  enabled_ = control.enabled;
  redraw();
}

// Only the frame is drawn: what lies inside are controls of their own,
// which may come before the group in the template.
void GroupBoxWidget::draw() {
  const auto& wc = getColorTheme();
  setColor(wc->label_fg, wc->label_bg);
  const int w = static_cast<int>(getWidth());
  const int h = static_cast<int>(getHeight());
  finalcut::drawBorder(this, finalcut::FRect{finalcut::FPoint{1, 1}, getSize()});
  if (h < 2 || w < 2) return;
  const ShownCaption m = CaptionLines(text_.c_str());
  const std::size_t room = w > 4 ? static_cast<std::size_t>(w - 4) : 0;
  const std::wstring title = CutToCells(m.lines.front(), room);
  if (title.empty()) return;
  if (!enabled_) setColor(wc->label_inactive_fg, wc->label_inactive_bg);
  print() << finalcut::FPoint{2, 1} << L' ';
  PrintMarked(*this, title, m.mnemonicLine == 0 ? m.mnemonicColumn : std::wstring::npos, enabled_);
  print(L' ');
}

}  // namespace win::tui
