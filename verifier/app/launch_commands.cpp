// View Output File, Edit IDE File, Goto ZUVA Author and Help: each starts
// an outside program with WinExec and looks at nothing it does.
#include <cstdlib>
#include <string>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/profile.h"
#include "verifier/app/dialog_commands.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"
#include "verifier/app/start_verify.h"
#include "verifier/checks/report.h"

namespace app {
namespace {

constexpr int UserIdDigits = 5;

// $EDITOR, or write.exe. An empty EDITOR counts as unset: the command
// line would otherwise start with the file name, which would then be run
// as the program.
std::string Editor() {
  const char* editor = std::getenv("EDITOR");
  return editor != nullptr && *editor != '\0' ? editor : "write.exe";
}

void Run(const std::string& commandLine) { win::WinExec(commandLine.c_str(), win::SW_SHOWNORMAL); }

std::string AuthoringProgram() {
  return std::string(settings.ApplDir) + "/programs/kompo.exe " + UserOption() + " !";
}

}  // namespace

std::string UserOption() {
  char value[32];
  win::GetProfileString("ZUVA", UserIdKey, DefaultUserId, value, sizeof value);
  std::string digits = value;
  bool valid = !digits.empty() && digits.size() <= UserIdDigits;
  for (char c : digits) valid = valid && c >= '0' && c <= '9';
  if (!valid) digits = DefaultUserId;
  digits.insert(0, UserIdDigits - digits.size(), '0');
  return "-userid" + digits;
}

void ViewOutputFile(win::HWND dialog) {
  run.OutputName = DlgItemString(dialog, IDC_OUTPUTFILE);
  Run(Editor() + " " + run.OutputName);
}

// The selected entry as listed (not normalised); without a selection, the
// document last verified or edited.
void EditIdeFile(win::HWND dialog) {
  std::string entry;
  const int selected = SelectedEntry(dialog, IDC_FILELIST);
  if (selected >= 0 && ListEntryString(dialog, IDC_FILELIST, selected, &entry))
    checks::report.CurrentIdeFile = entry;
  Run(Editor() + " " + checks::report.CurrentIdeFile);
}

// Opens the current document at the frame shown in Verifying Frame #, or
// at its start when the field holds no number.
void GotoAuthor(win::HWND dialog) {
  win::BOOL isNumber = win::FALSE;
  const win::UINT frame = win::GetDlgItemInt(dialog, IDC_VERIFYING, &isNumber, win::FALSE);
  std::string command = AuthoringProgram() + checks::report.CurrentIdeFile;
  if (isNumber) command += "!#" + std::to_string(frame);
  Run(command);
}

void ShowHelp(win::HWND /*dialog*/) {
  Run(AuthoringProgram() + settings.ApplDir + "/help/xrefscan.ide");
}

}  // namespace app
