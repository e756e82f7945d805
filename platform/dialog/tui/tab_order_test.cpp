#include "platform/dialog/tui/tab_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace win::tui {
namespace {

Control Make(ControlKind kind, unsigned style, bool enabled = true) {
  Control c{};
  c.tmpl = nullptr;
  c.id = 0;
  c.kind = kind;
  c.style = style;
  c.enabled = enabled;
  return c;
}

// A text, a group of four radio buttons whose first (the tab stop) and
// last are disabled, an edit and a push button.
std::vector<Control> Dialog() {
  return {
      Make(ControlKind::Static, 0),
      Make(ControlKind::RadioButton, WS_GROUP | WS_TABSTOP, false),
      Make(ControlKind::RadioButton, 0),
      Make(ControlKind::RadioButton, 0),
      Make(ControlKind::RadioButton, 0, false),
      Make(ControlKind::Edit, WS_GROUP | WS_TABSTOP),
      Make(ControlKind::PushButton, WS_TABSTOP),
  };
}

TEST(TabOrderTest, ADisabledFirstButtonPassesItsStopToTheNextOfItsGroup) {
  const std::vector<Control> d = Dialog();
  struct Case {
    int from, direction, to;
  };
  const Case cases[] = {
      {6, +1, 2},   // round the end, into the group
      {-1, +1, 2},  // from nowhere
      {2, +1, 5},   // out of the group
      {5, -1, 2},   // back into it
      {2, -1, 6},
      {3, +1, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextFocusable(d, c.from, c.direction, true), c.to) << c.from << " " << c.direction;
}

TEST(TabOrderTest, AGroupWithNothingEnabledIsPassedOver) {
  std::vector<Control> d = Dialog();
  d[2].enabled = d[3].enabled = false;
  EXPECT_EQ(NextFocusable(d, 6, +1, true), 5);
  EXPECT_EQ(NextFocusable(d, 5, -1, true), 6);
  // Without tab stops every control that can take the focus counts.
  for (Control& c : d) c.style &= ~WS_TABSTOP;
  EXPECT_EQ(NextFocusable(d, 5, +1, true), 6);
  EXPECT_EQ(NextFocusable(d, -1, +1, false), 5);
}

}  // namespace
}  // namespace win::tui
