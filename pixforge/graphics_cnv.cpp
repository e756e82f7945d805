#include "pixforge/graphics_cnv.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "pixforge/chosen_path.h"
#include "pixforge/commands.h"
#include "pixforge/control_text.h"
#include "pixforge/program.h"
#include "pixforge/program_args.h"
#include "pixforge/resources.h"
#include "pixforge/run_conversion.h"
#include "platform/dialog.h"
#include "platform/exec.h"

namespace pixforge {

DialogState dialogState;

namespace {

using namespace win;

void Enable(HWND dialog, int id, bool enable) { EnableDlgItem(dialog, id, enable ? TRUE : FALSE); }

// The extension texts are constants of at most four characters.
void SetInputTypeExt(const char* ext) {
  const std::size_t n = std::min(std::strlen(ext), sizeof dialogState.InputTypeExt - 1);
  std::memcpy(dialogState.InputTypeExt, ext, n);
  dialogState.InputTypeExt[n] = '\0';
}

// The reduction is offered only once .PCX output is chosen; .G4 and .XRX
// input are never offered.
void InitDialog(HWND dialog) {
  for (int id : {IDC_REDUCTION_LABEL, IDC_PERCENT, IDC_REDUCE_YES, IDC_REDUCE_NO,
                 IDC_REDUCTION_GROUP})
    Enable(dialog, id, false);
  Enable(dialog, IDC_INPUT_G4, false);
  Enable(dialog, IDC_INPUT_XRX, false);
  SetDlgItemFocus(dialog, IDC_INPUT_MAC);
}

void ChooseMacInput(HWND dialog) {
  CheckRadioButton(dialog, IDC_INPUT_G4, IDC_INPUT_XRX, IDC_INPUT_MAC);
  Enable(dialog, IDC_OUTPUT_G4, true);
  Enable(dialog, IDC_OUTPUT_PCX, true);
  SetInputTypeExt(InputExtension(InputType::Mac));
  Enable(dialog, IDC_VIEW_OUTPUT, false);
}

// A picture is never converted to its own type, so PCX input takes the
// .PCX output and its reduction away; the output edit keeps its name.
void ChoosePcxInput(HWND dialog) {
  CheckRadioButton(dialog, IDC_INPUT_G4, IDC_INPUT_XRX, IDC_INPUT_PCX);
  Enable(dialog, IDC_OUTPUT_PCX, false);
  Enable(dialog, IDC_OUTPUT_G4, true);
  Enable(dialog, IDC_REDUCE_YES, false);
  Enable(dialog, IDC_REDUCE_NO, false);
  CheckDlgButton(dialog, IDC_OUTPUT_PCX, 0);
  CheckDlgButton(dialog, IDC_REDUCE_YES, 0);
  CheckDlgButton(dialog, IDC_REDUCE_NO, 0);
  Enable(dialog, IDC_REDUCTION_GROUP, false);
  Enable(dialog, IDC_REDUCTION_LABEL, false);
  Enable(dialog, IDC_PERCENT, false);
  SetInputTypeExt(InputExtension(InputType::Pcx));
  Enable(dialog, IDC_VIEW_OUTPUT, true);
  SetDlgItemText(dialog, IDC_PERCENT, "");
}

void ProposeOutputName(HWND dialog, OutputType type) {
  SetDlgItemText(dialog, IDC_OUTPUT_FILE,
                 OutputName(dialogState.OutputStem, OutputExtension(type)).c_str());
}

// .BMP, .G4 and .IMG output: no reduction.
void ChooseUnreducedOutput(HWND dialog, int id, OutputType type) {
  CheckRadioButton(dialog, IDC_OUTPUT_BMP, IDC_OUTPUT_PCX, id);
  ProposeOutputName(dialog, type);
  Enable(dialog, IDC_REDUCTION_LABEL, false);
  Enable(dialog, IDC_REDUCE_YES, false);
  Enable(dialog, IDC_REDUCE_NO, false);
  Enable(dialog, IDC_REDUCTION_GROUP, false);
  SetDlgItemText(dialog, IDC_PERCENT, "");
  CheckDlgButton(dialog, IDC_REDUCE_YES, 0);
  CheckDlgButton(dialog, IDC_REDUCE_NO, 0);
  Enable(dialog, IDC_PERCENT, false);
}

// .PCX output offers the reduction, starting from NO; the percentage text
// stays as it was.
void ChoosePcxOutput(HWND dialog) {
  CheckRadioButton(dialog, IDC_OUTPUT_BMP, IDC_OUTPUT_PCX, IDC_OUTPUT_PCX);
  ProposeOutputName(dialog, OutputType::Pcx);
  Enable(dialog, IDC_REDUCTION_LABEL, false);
  Enable(dialog, IDC_REDUCTION_GROUP, true);
  Enable(dialog, IDC_REDUCE_YES, true);
  Enable(dialog, IDC_REDUCE_NO, true);
  Enable(dialog, IDC_PERCENT, false);
  CheckRadioButton(dialog, IDC_REDUCE_YES, IDC_REDUCE_NO, IDC_REDUCE_NO);
}

void ChooseReduction(HWND dialog) {
  CheckRadioButton(dialog, IDC_REDUCE_YES, IDC_REDUCE_NO, IDC_REDUCE_YES);
  Enable(dialog, IDC_REDUCTION_LABEL, true);
  Enable(dialog, IDC_PERCENT, true);
  SetDlgItemText(dialog, IDC_PERCENT, "");
  SetDlgItemFocus(dialog, IDC_PERCENT);
}

void ChooseNoReduction(HWND dialog) {
  CheckRadioButton(dialog, IDC_REDUCE_YES, IDC_REDUCE_NO, IDC_REDUCE_NO);
  Enable(dialog, IDC_REDUCTION_LABEL, false);
  SetDlgItemText(dialog, IDC_PERCENT, "");
  Enable(dialog, IDC_PERCENT, false);
}

// The viewer is started and left alone: only a failed start is the
// dialog's concern.
void ViewOutputFile(HWND dialog) {
  const std::optional<ProgramArgs> args =
      ViewerArgs(program.ProductDir, ControlText(dialog, IDC_OUTPUT_FILE));
  if (!args) return;
  if (WinExecArgv(*args, SW_SHOWNORMAL) <= 31) {
    const std::string text = "The viewer " + args->front() + " could not be started.";
    MessageBox(dialog, text.c_str(), "View Output File", MB_OK);
  }
}

// Returns TRUE for the commands the dialog acts on.
BOOL Command(HWND dialog, int id) {
  switch (id) {
    case IDC_INPUT_MAC: ChooseMacInput(dialog); return TRUE;
    case IDC_INPUT_PCX: ChoosePcxInput(dialog); return TRUE;
    case IDC_OUTPUT_BMP: ChooseUnreducedOutput(dialog, id, OutputType::Bmp); return TRUE;
    case IDC_OUTPUT_G4: ChooseUnreducedOutput(dialog, id, OutputType::G4); return TRUE;
    case IDC_OUTPUT_IMG: ChooseUnreducedOutput(dialog, id, OutputType::Img); return TRUE;
    case IDC_OUTPUT_PCX: ChoosePcxOutput(dialog); return TRUE;
    case IDC_REDUCE_YES: ChooseReduction(dialog); return TRUE;
    case IDC_REDUCE_NO: ChooseNoReduction(dialog); return TRUE;
    case IDC_SELECT_INPUT: SelectInputFile(dialog); return TRUE;
    case IDC_START_CONVERSION: return RunConversion(dialog);
    case IDC_VIEW_OUTPUT: ViewOutputFile(dialog); return TRUE;
    case IDC_EXIT: EndDialog(dialog, 1); return TRUE;
    default:
      // 1 and 2 (Enter, Escape, the close box) among them: only EXIT ends
      // the dialog.
      return FALSE;
  }
}

}  // namespace

BOOL GRAPHICSCNV(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // The boxes of a conversion have no owner; a command that reaches
      // the dialog while one is up must not start a second conversion
      // inside the first.
      if (dialogState.converting) return TRUE;
      return Command(dialog, LOWORD(wParam));
    default:
      return FALSE;
  }
}

}  // namespace pixforge
