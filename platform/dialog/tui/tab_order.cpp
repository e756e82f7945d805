#include "platform/dialog/tui/tab_order.h"

namespace win::tui {
namespace {

bool Focusable(const Control& c) { return c.enabled && CanTakeFocus(c); }

// The control that holds the tab stop of controls[i]: itself when it can
// take the focus, else the next of its group that can; -1 for none.
int StopHolder(const std::vector<Control>& controls, int i) {
  if (Focusable(controls[i])) return i;
  const int n = static_cast<int>(controls.size());
  for (int k = i + 1; k < n && !(controls[k].style & WS_GROUP); ++k)
    if (Focusable(controls[k])) return k;
  return -1;
}

}  // namespace

int NextFocusable(const std::vector<Control>& controls, int from, int direction, bool tabStops) {
  const int n = static_cast<int>(controls.size());
  if (n == 0) return -1;
  bool anyStop = false;
  for (const Control& c : controls) anyStop = anyStop || (c.style & WS_TABSTOP);
  const bool stopsOnly = tabStops && anyStop;
  int i = from < 0 ? (direction > 0 ? -1 : n) : from;
  for (int k = 0; k < n; ++k) {
    i = (i + direction + n) % n;
    const Control& c = controls[i];
    if (!stopsOnly) {
      if (Focusable(c)) return i;
      continue;
    }
    if (!(c.style & WS_TABSTOP)) continue;
    const int holder = StopHolder(controls, i);
    // Going forward, the holder lies ahead; a holder that is where the
    // focus already is would keep Tab in place.
    if (holder >= 0 && holder != from) return holder;
  }
  return -1;
}

}  // namespace win::tui
