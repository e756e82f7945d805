#include "platform/dialog/tui/too_small_cover.h"

#include <algorithm>
#include <vector>

#include "platform/dialog/tui/shown_text.h"

namespace win::tui {
namespace {

// The title bar and the top border above the text.
constexpr int kTextRow = 3;

std::vector<std::wstring> TooSmallMessage(std::size_t width, std::size_t height, int needW,
                                          int needH) {
  const std::string text = "The terminal has " + std::to_string(width) + " x " +
                           std::to_string(height) + " characters; this dialog needs " +
                           std::to_string(needW) + " x " + std::to_string(needH) +
                           ". Make the window larger.";
  return BoxLines(text, width > 4 ? width - 4 : 1);
}

}  // namespace

TooSmallCover::TooSmallCover(finalcut::FWidget* parent, const std::wstring& caption,
                             int needWidth, int needHeight)
    : FDialog(parent), needWidth_(needWidth), needHeight_(needHeight) {
  setText(caption);
  setResizeable(false);
  setMinimizable(false);
  setTitlebarButtonVisibility(false);
  Fit();
}

void TooSmallCover::Fit() {
  if (fitting_) return;  // setGeometry adjusts the size again
  fitting_ = true;
  setGeometry(finalcut::FPoint{1, 1},
              finalcut::FSize{std::max<std::size_t>(getDesktopWidth(), 1),
                              std::max<std::size_t>(getDesktopHeight(), 1)});
  fitting_ = false;
}

void TooSmallCover::adjustSize() {
  FDialog::adjustSize();
  Fit();
}

void TooSmallCover::draw() {
  FDialog::draw();
  const std::vector<std::wstring> lines =
      TooSmallMessage(getDesktopWidth(), getDesktopHeight(), needWidth_, needHeight_);
  const auto& wc = getColorTheme();
  setColor(wc->dialog_fg, wc->dialog_bg);
  const int rows = static_cast<int>(getHeight()) - kTextRow;
  for (int r = 0; r < rows && r < static_cast<int>(lines.size()); ++r)
    print() << finalcut::FPoint{2, r + kTextRow} << lines[static_cast<std::size_t>(r)];
}

}  // namespace win::tui
