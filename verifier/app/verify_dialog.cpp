#include "verifier/app/verify_dialog.h"

#include "platform/dialog.h"
#include "platform/names.h"
#include "verifier/app/dialog_commands.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/resources.h"
#include "verifier/app/start_verify.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_directory.h"

namespace app {

DialogState dialogState;

namespace {

bool Checked(win::HWND dialog, int id) { return win::IsDlgButtonChecked(dialog, id) != 0; }

// Returns TRUE (the default focus applies), after ending the dialog when
// the frame index memory cannot be had.
win::BOOL InitVerifyDialog(win::HWND dialog) {
  if (!frameindex::InitFrameIndex()) {
    win::MessageBox(nullptr, "Cannot allocate memory for frame index records", "ERROR",
                    win::MB_OK);
    win::EndDialog(dialog, 1);
    return win::TRUE;
  }
  win::CheckRadioButton(dialog, IDC_VERIFYALL, IDC_VERIFYONE, IDC_VERIFYALL);
  win::CheckRadioButton(dialog, IDC_ERRORSONLY, IDC_ALLMESSAGES, IDC_ERRORSONLY);
  win::CheckDlgButton(dialog, IDC_APPEND, 0);
  win::SetDlgItemText(dialog, IDC_STARTFRAME, "1");
  win::EnableDlgItem(dialog, IDC_REMOVE, win::FALSE);
  return win::TRUE;
}

// A new entry selected: propose its report name unless the user keeps
// appending to a report already named.
void FileSelectionChanged(win::HWND dialog) {
  run.OutputName = DlgItemString(dialog, IDC_OUTPUTFILE);
  std::string entry;
  const int selected = SelectedEntry(dialog, IDC_FILELIST);
  if (selected < 0 || !ListEntryString(dialog, IDC_FILELIST, selected, &entry)) return;
  if (run.OutputName.empty() || !Checked(dialog, IDC_APPEND)) {
    // Proposed from where the entry itself is found, so that the report
    // lands beside the document whatever directory the load makes current.
    run.OutputName = ProposedReport(EntryName(dialog, selected, entry));
    win::SetDlgItemText(dialog, IDC_OUTPUTFILE, run.OutputName.c_str());
  }
  win::SetDlgItemText(dialog, IDC_STARTFRAME, "1");
  win::EnableDlgItem(dialog, IDC_REMOVE, win::TRUE);
}

void VerifyAllFrames(win::HWND dialog) {
  if (Checked(dialog, IDC_VERIFYALL)) return;
  win::SetDlgItemText(dialog, IDC_STARTFRAME, "1");
  win::SetDlgItemText(dialog, IDC_VERIFYING, "");
  win::CheckRadioButton(dialog, IDC_VERIFYALL, IDC_VERIFYONE, IDC_VERIFYALL);
  // Going back restores the user's own choice of appending.
  if (!dialogState.AppendChosen) win::CheckDlgButton(dialog, IDC_APPEND, 0);
}

// Frame-by-frame work always appends to the report.
void VerifyOneFrame(win::HWND dialog) {
  if (Checked(dialog, IDC_VERIFYONE)) return;
  win::SetDlgItemText(dialog, IDC_VERIFYING, "");
  win::CheckRadioButton(dialog, IDC_VERIFYALL, IDC_VERIFYONE, IDC_VERIFYONE);
  if (!Checked(dialog, IDC_APPEND)) {
    win::CheckDlgButton(dialog, IDC_APPEND, 1);
    dialogState.AppendChosen = false;
  }
}

void AppendToOutput(win::HWND dialog) {
  const bool turnOn = !Checked(dialog, IDC_APPEND);
  win::CheckDlgButton(dialog, IDC_APPEND, turnOn ? 1 : 0);
  dialogState.AppendChosen = turnOn;
}

// Runs the command of a button click; false for numbers that are not ours.
bool ButtonCommand(win::HWND dialog, int id) {
  switch (id) {
    case IDC_VERIFYALL: VerifyAllFrames(dialog); return true;
    case IDC_VERIFYONE: VerifyOneFrame(dialog); return true;
    case IDC_APPEND: AppendToOutput(dialog); return true;
    case IDC_ADDIDE: AddIdeFile(dialog); return true;
    case IDC_ADDDOMAIN: AddDomainList(dialog); return true;
    case IDC_REMOVE: RemoveFile(dialog); return true;
    case IDC_STARTVERIFY: StartVerify(dialog); return true;
    case IDC_VIEWOUTPUT: ViewOutputFile(dialog); return true;
    case IDC_EDITIDE: EditIdeFile(dialog); return true;
    case IDC_GOTOAUTHOR: GotoAuthor(dialog); return true;
    case IDC_HELP: ShowHelp(dialog); return true;
    case IDC_EXIT: win::EndDialog(dialog, 1); return true;
    default: return false;
  }
}

}  // namespace

std::string ProposedReportName(const std::string& entry) {
  std::size_t stop = entry.size();
  while (stop > 0) {
    const char c = entry[stop - 1];
    if (c == '.' || c == '/' || c == '\\' || c == ':') break;
    --stop;
  }
  // The scan stops on the character before `stop`, or on the first one.
  const std::size_t at = stop > 0 ? stop - 1 : 0;
  std::string name = entry;
  if (!entry.empty() && entry[at] == '.') name.resize(at);
  return name + ".LNK";
}

std::string ProposedReport(const std::string& located) {
  const std::string& dir = dialogState.ReportDirectory;
  if (dir.empty()) return ProposedReportName(located);
  const std::string placed = frameindex::PlaceUnder(dir, located.c_str());
  if (placed.empty()) return ProposedReportName(located);  // an unmapped drive stays as typed
  const std::string report = ProposedReportName(placed);
  std::string failed;
  frameindex::MakeDirectoriesFor(dir, report, &failed);
  return report;
}

std::string EntryDirectory(win::HWND dialog, int selected, const std::string& entry) {
  const bool relative = !entry.empty() && !win::names::IsAnchored(entry);
  if (!relative) return std::string();
  const win::LRESULT place = win::SendDlgItemMessage(dialog, IDC_FILELIST, win::LB_GETITEMDATA,
                                                     static_cast<win::WPARAM>(selected), 0);
  if (place <= 0 || static_cast<std::size_t>(place) > dialogState.ListDirectories.size())
    return std::string();
  return dialogState.ListDirectories[static_cast<std::size_t>(place) - 1];
}

std::string EntryName(win::HWND dialog, int selected, const std::string& entry) {
  std::string directory = EntryDirectory(dialog, selected, entry);
  if (directory.empty()) return entry;
  if (directory.back() != '/' && directory.back() != '\\') directory.push_back('/');
  return directory + entry;
}

win::BOOL DLGPROCVERIFY(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                        win::LPARAM /*lParam*/) {
  switch (message) {
    case win::WM_INITDIALOG:
      return InitVerifyDialog(dialog);
    case win::WM_COMMAND: {
      const int id = win::LOWORD(wParam);
      const win::WORD code = win::HIWORD(wParam);
      if (id == IDC_FILELIST) {
        if (code != win::LBN_SELCHANGE) return win::FALSE;
        FileSelectionChanged(dialog);
        return win::TRUE;
      }
      if (code != win::BN_CLICKED) return win::FALSE;
      return ButtonCommand(dialog, id) ? win::TRUE : win::FALSE;
    }
    default:
      return win::FALSE;
  }
}

}  // namespace app
