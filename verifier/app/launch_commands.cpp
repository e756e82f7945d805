// View Output File, Edit IDE File, Goto ZUVA Author and Help. The editor
// works on the user's terminal: the front end hands it over and the dialog
// waits for the editor to end. The authoring program runs beside the
// dialog, detached. A program that cannot be started is reported in a box,
// and so is an editor that ends with a failure.
//
// The program and its arguments go over as an argument vector, never as a
// line to be split: a file name is one argument however many blanks it
// holds, and it is given as the native path it stands for on disk, absolute,
// so that neither a name starting with '-' or '+' nor anything a domain
// list holds can be read by the editor as an option or a command.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "verifier/app/dialog_commands.h"
#include "verifier/app/dialog_text.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"
#include "verifier/app/start_verify.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"

namespace app {
namespace {

constexpr int UserIdDigits = 5;

// CurrentIdeFile as Edit IDE File last set it from a list entry, and the
// directory that entry resolves from (its domain list's, or the directory
// current then). A run replaces CurrentIdeFile with the name it loaded.
struct LaunchState {
  std::string editedName;
  std::string editedDirectory;
};
LaunchState launch;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of `variable` split at blanks as it is written (it may carry
// options, as in "code -w"); empty when unset or blanks alone, which count
// as unset: the file name would otherwise be run as the program.
std::vector<std::string> Words(const char* variable) {
  std::vector<std::string> words;
  const char* value = std::getenv(variable);
  for (const char* p = value != nullptr ? value : ""; *p != '\0';) {
    while (IsBlank(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

// The editors to try, in order: $VISUAL, else $EDITOR, as Linux programs
// read them; with neither, the product's write.exe and then Debian's
// choice of editor.
std::vector<std::vector<std::string>> Editors() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> words = Words(variable);
    if (!words.empty()) return {std::move(words)};
  }
  return {{"write.exe"}, {"sensible-editor"}};
}

void Report(win::HWND dialog, const std::string& text, const char* caption) {
  win::MessageBox(dialog, text.c_str(), caption, win::MB_OK | win::MB_ICONEXCLAMATION);
}

// `name` as found from `directory`: an anchored name stands on its own.
std::string FromDirectory(const std::string& name, const std::string& directory) {
  if (win::names::IsAnchored(name) || directory.empty()) return name;
  const char last = directory.back();
  return directory + (last == '/' || last == '\\' ? "" : "/") + name;
}

// The file CurrentIdeFile stands for, as a name to resolve. When a run set
// it, the run's load made the document's directory current, and a relative
// name is the document's own name there (the run may have found it through
// a directory part that no longer leads anywhere from here).
std::string CurrentDocument() {
  const std::string& name = checks::report.CurrentIdeFile;
  if (name.empty()) return name;
  if (name == launch.editedName)
    return FromDirectory(name, launch.editedDirectory);
  return checks::ReloadName(name, win::CurrentDirectory());
}

// Runs the editor on `name` and waits for it: the first of Editors() that
// starts. A name that has no native path (a drive that is not mapped)
// starts nothing: there is no file to give the program, and the words as
// written would be read as a directory "Q:" here. An empty name is left
// out, so the editor opens on no file, as the line "editor " always did.
void EditFile(win::HWND dialog, const std::string& name, const char* caption) {
  std::string argument;
  if (!name.empty()) {
    argument = win::FileArgument(name.c_str());
    if (argument.empty()) return;
  }
  const std::vector<std::vector<std::string>> editors = Editors();
  std::string tried;
  for (const std::vector<std::string>& editor : editors) {
    std::vector<std::string> argv = editor;
    if (!argument.empty()) argv.push_back(argument);
    const int status = win::RunInForeground(argv);
    if (status > 0) {
      Report(dialog,
             "The editor " + editor[0] + " ended with status " + std::to_string(status) + ".",
             caption);
    }
    if (status >= 0) return;
    tried += (tried.empty() ? "" : " or ") + editor[0];
  }
  Report(dialog, "The editor " + tried + " could not be started.", caption);
}

// The authoring program with its user option and "!" followed by the native
// path of `name` and `frameSuffix`, all in one argument, as it takes them.
// It runs on beside the dialog: only a failed start is the dialog's concern.
void RunAuthoring(win::HWND dialog, const std::string& name, const std::string& frameSuffix,
                  const char* caption) {
  std::string document;
  if (!name.empty()) {
    document = win::FileArgument(name.c_str());
    if (document.empty()) return;
  }
  const std::string program = std::string(settings.ApplDir) + "/programs/kompo.exe";
  const win::UINT started =
      win::WinExecArgv({program, UserOption(), "!" + document + frameSuffix}, win::SW_SHOWNORMAL);
  if (started <= 31)
    Report(dialog, "The authoring program " + program + " could not be started.", caption);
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

// A relative report name is opened by the run from the directory its load
// made current, which is still current here.
void ViewOutputFile(win::HWND dialog) {
  run.OutputName = DlgItemString(dialog, IDC_OUTPUTFILE);
  EditFile(dialog, run.OutputName, "View Output File");
}

// The selected entry as listed (not normalised); without a selection, the
// document last verified or edited.
void EditIdeFile(win::HWND dialog) {
  std::string entry;
  const int selected = SelectedEntry(dialog, IDC_FILELIST);
  if (selected >= 0 && ListEntryString(dialog, IDC_FILELIST, selected, &entry)) {
    checks::report.CurrentIdeFile = entry;
    const std::string listDirectory = EntryDirectory(dialog, selected, entry);
    launch.editedName = entry;
    launch.editedDirectory = listDirectory.empty() ? win::CurrentDirectory() : listDirectory;
  }
  EditFile(dialog, CurrentDocument(), "Edit IDE File");
}

// Opens the current document at the frame shown in Verifying Frame #, or
// at its start when the field holds no number.
void GotoAuthor(win::HWND dialog) {
  win::BOOL isNumber = win::FALSE;
  const win::UINT frame = win::GetDlgItemInt(dialog, IDC_VERIFYING, &isNumber, win::FALSE);
  RunAuthoring(dialog, CurrentDocument(), isNumber ? "!#" + std::to_string(frame) : std::string(),
               "Goto ZUVA Author");
}

void ShowHelp(win::HWND dialog) {
  RunAuthoring(dialog, std::string(settings.ApplDir) + "/help/xrefscan.ide", std::string(), "Help");
}

void ResetLaunchState() { launch = LaunchState{}; }

}  // namespace app
