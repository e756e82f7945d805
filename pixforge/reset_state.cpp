#include "pixforge/reset_state.h"

#include "pixforge/cursor.h"
#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"

namespace pixforge {

void ResetState() {
  program = Program{};
  dialogState = DialogState{};
  cursorState = CursorState{};
}

}  // namespace pixforge
