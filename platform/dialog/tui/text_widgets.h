// Static texts and group boxes: drawn from the model, never focused, and
// disabled for the toolkit (which then passes clicks on to what lies
// under them); whether the model has them enabled only changes how they
// are drawn.
#pragma once
#include <vector>

#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

namespace win::tui {

// A left-aligned or centred text, one row a line; the mnemonic letter is
// underlined. Disabled, it is drawn dim.
class StaticTextWidget final : public finalcut::FWidget, public ControlMirror {
 public:
  StaticTextWidget(finalcut::FWidget* parent, bool centred, const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

 private:
  void draw() override;

  bool centred_;
  bool shownOnce_ = false;
  std::string text_;
  bool enabled_ = true;
};

// A frame with its title in the top line.
class GroupBoxWidget final : public finalcut::FWidget, public ControlMirror {
 public:
  GroupBoxWidget(finalcut::FWidget* parent, const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

 private:
  void draw() override;

  bool shownOnce_ = false;
  std::string text_;
  bool enabled_ = true;
};

// Prints `text` from the cursor, the character at `mnemonic` underlined.
void PrintMarked(finalcut::FWidget& widget, const std::wstring& text, std::size_t mnemonic,
                 bool enabled);

}  // namespace win::tui
