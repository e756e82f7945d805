#include "pixforge/cursor.h"

namespace pixforge {

CursorState cursorState;

Cursor SetCursor(Cursor cursor) {
  const Cursor previous = cursorState.current;
  cursorState.current = cursor;
  return previous;
}

}  // namespace pixforge
