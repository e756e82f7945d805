#include "pixforge/run_conversion.h"

#include <optional>
#include <string>

#include "pixforge/commands.h"
#include "pixforge/control_text.h"
#include "pixforge/cursor.h"
#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/program_args.h"
#include "pixforge/reduction.h"
#include "pixforge/resources.h"
#include "pixforge/run_converter_to_end.h"
#include "platform/dialog.h"
#include "platform/exec.h"

namespace pixforge {
namespace {

using namespace win;

struct InputButton {
  InputType type;
  int id;
};
// PCX first, then MAC: the order in which the checked one is looked for.
constexpr InputButton kInputButtons[] = {{InputType::Pcx, IDC_INPUT_PCX},
                                         {InputType::Mac, IDC_INPUT_MAC}};

struct OutputButton {
  OutputType type;
  int id;
};
constexpr OutputButton kOutputButtons[] = {{OutputType::Bmp, IDC_OUTPUT_BMP},
                                           {OutputType::G4, IDC_OUTPUT_G4},
                                           {OutputType::Img, IDC_OUTPUT_IMG},
                                           {OutputType::Pcx, IDC_OUTPUT_PCX}};

std::optional<OutputType> CheckedOutputType(HWND dialog) {
  for (const OutputButton& b : kOutputButtons)
    if (IsDlgButtonChecked(dialog, b.id)) return b.type;
  return std::nullopt;
}

// The writer step: the pause box names the writer, which starts only once
// the user has pressed OK; "Conversion Completed" follows its start, not
// its end.
void RunWriter(HWND dialog, const Writer& writer, const std::string& reductionArg) {
  const std::optional<ProgramArgs> args = WriterArgs(
      writer, program.ProductDir, ControlText(dialog, IDC_OUTPUT_FILE), reductionArg);
  const Cursor kept = SetCursor(Cursor::Wait);
  MessageBox(nullptr, writer.name, "", MB_OK);
  if (args) WinExecArgv(*args, SW_HIDE);
  SetCursor(kept);
  MessageBox(nullptr, "Conversion Completed", "STATUS", MB_OK);
}

const char* ReaderName(InputType type) { return type == InputType::Pcx ? "rdpcx" : "rdmac"; }

// Why a reader that did not make temp.bit stopped the conversion; empty
// when it ended well.
std::string ReaderFailure(InputType type, const std::string& inputName,
                          const std::optional<ConverterEnd>& end) {
  const std::string reader = ReaderName(type);
  if (!end) {
    // Only a name on a drive without a mapping has no file to give.
    const std::string& name = !inputName.empty() && FileArgument(inputName.c_str()).empty()
                                  ? inputName
                                  : IntermediateFile(program.ProductDir);
    return "The reader " + reader + " could not be started: " + name +
           " is on a drive that is not mapped.";
  }
  if (end->status == 0) return {};
  std::string why = "The reader " + reader;
  if (end->status < 0)
    why += " could not be started.";
  else
    why += " failed (exit status " + std::to_string(end->status) + ").";
  if (!end->said.empty()) why += "\n" + end->said;
  return why;
}

struct ConvertingScope {
  ConvertingScope() { dialogState.converting = true; }
  ~ConvertingScope() { dialogState.converting = false; }
  ConvertingScope(const ConvertingScope&) = delete;
  ConvertingScope& operator=(const ConvertingScope&) = delete;
};

}  // namespace

std::optional<ConverterEnd> RunConverter(const std::optional<ProgramArgs>& args) {
  const Cursor kept = SetCursor(Cursor::Wait);
  std::optional<ConverterEnd> end;
  if (args) end = RunConverterToEnd(*args);
  SetCursor(kept);
  return end;
}

BOOL RunConversion(HWND dialog) {
  char percent[PercentTextLimit + 1];
  GetDlgItemText(dialog, IDC_PERCENT, percent, sizeof percent);
  std::string reductionArg;
  if (IsDlgButtonChecked(dialog, IDC_OUTPUT_PCX) && IsDlgButtonChecked(dialog, IDC_REDUCE_YES)) {
    const ReductionCheck check = ValidateReduction(percent);
    if (check.message != nullptr) {
      MessageBox(dialog, check.message, check.caption, MB_OK);
      SetDlgItemFocus(dialog, IDC_PERCENT);
      return FALSE;
    }
    reductionArg = ReductionArg(check.value);
  }

  {
    const ConvertingScope scope;
    const std::string inputName = ControlText(dialog, IDC_INPUT_FILE);
    for (const InputButton& input : kInputButtons) {
      if (!IsDlgButtonChecked(dialog, input.id)) continue;
      // The writer reads what the reader left in temp.bit: it must not
      // start before the reader has ended, nor after one that failed.
      const std::string failure = ReaderFailure(
          input.type, inputName, RunConverter(ReaderArgs(input.type, program.ProductDir, inputName)));
      if (!failure.empty()) {
        MessageBox(nullptr, failure.c_str(), "ERROR", MB_OK);
        continue;
      }
      const std::optional<OutputType> output = CheckedOutputType(dialog);
      if (!output) continue;
      if (const std::optional<Writer> writer = FindWriter(input.type, *output))
        RunWriter(dialog, *writer, reductionArg);
    }
  }

  EnableDlgItem(dialog, IDC_OUTPUT_G4, TRUE);
  EnableDlgItem(dialog, IDC_OUTPUT_PCX, TRUE);
  EnableDlgItem(dialog, IDC_SELECT_INPUT, TRUE);
  return TRUE;
}

}  // namespace pixforge
