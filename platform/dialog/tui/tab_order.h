// Where Tab and the mnemonics of texts move the focus among the controls
// of a dialog, by the template's order and styles.
#pragma once
#include <vector>

#include "platform/dialog.h"

namespace win::tui {

// The next control after `from` (an index; -1 for none) in `direction`
// (+1 or -1), round the end, that can take the focus: enabled, and not a
// text or a group box. With `tabStops`, only tab stops count, unless the
// template has none. A tab stop on a control that is disabled is held by
// its group (the controls up to the next WS_GROUP): the stop goes to the
// group's first enabled control after it, so a group whose first button
// is disabled is still reached. -1 when no control can take the focus.
int NextFocusable(const std::vector<Control>& controls, int from, int direction, bool tabStops);

}  // namespace win::tui
