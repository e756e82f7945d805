#include "verifier/app/reset_state.h"

#include "verifier/app/batch_verify.h"
#include "verifier/app/dialog_commands.h"
#include "verifier/app/main_window.h"
#include "verifier/app/settings.h"
#include "verifier/app/start_verify.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/support/support.h"

namespace app {

void ResetState() {
  run = RunState{};
  dialogState = DialogState{};
  mainWindow = MainWindowState{};
  settings = Settings{};
  ResetBatchState();
  ResetLaunchState();
  ResetSupportState();
}

}  // namespace app
