// The mouse cursor a conversion shows while it starts the converters. A
// terminal has no pointer shape to change, so the cursor is the state that
// a front end may show and that every change puts back.
#pragma once

namespace pixforge {

enum class Cursor { Arrow, Wait };

struct CursorState {
  Cursor current = Cursor::Arrow;
};
extern CursorState cursorState;

// Makes `cursor` current and returns the one it replaces.
Cursor SetCursor(Cursor cursor);

}  // namespace pixforge
