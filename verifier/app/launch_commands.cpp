// View Output File, Edit IDE File, Goto ZUVA Author and Help: each starts
// an outside program detached and looks at nothing it does.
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

// $EDITOR split at blanks as it is written (it may carry options, as in
// "code -w"), or write.exe. An EDITOR of blanks alone counts as unset: the
// file name would otherwise be run as the program.
std::vector<std::string> Editor() {
  std::vector<std::string> words;
  const char* editor = std::getenv("EDITOR");
  for (const char* p = editor != nullptr ? editor : ""; *p != '\0';) {
    while (IsBlank(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    if (p > start) words.emplace_back(start, p);
  }
  if (words.empty()) words.emplace_back("write.exe");
  return words;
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

// Starts `argv` with `name` as its last argument. A name that has no
// native path (a drive that is not mapped) starts nothing: there is no file
// to give the program, and the words as written would be read as a
// directory "Q:" here. An empty name is left out, so the editor opens on
// no file, as the line "editor " always did.
void RunOnFile(std::vector<std::string> argv, const std::string& name) {
  if (!name.empty()) {
    std::string argument = win::FileArgument(name.c_str());
    if (argument.empty()) return;
    argv.push_back(std::move(argument));
  }
  win::WinExecArgv(argv, win::SW_SHOWNORMAL);
}

// The authoring program with its user option and "!" followed by the native
// path of `name` and `frameSuffix`, all in one argument, as it takes them.
void RunAuthoring(const std::string& name, const std::string& frameSuffix) {
  std::string document;
  if (!name.empty()) {
    document = win::FileArgument(name.c_str());
    if (document.empty()) return;
  }
  win::WinExecArgv({std::string(settings.ApplDir) + "/programs/kompo.exe", UserOption(),
                    "!" + document + frameSuffix},
                   win::SW_SHOWNORMAL);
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
  RunOnFile(Editor(), run.OutputName);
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
  RunOnFile(Editor(), CurrentDocument());
}

// Opens the current document at the frame shown in Verifying Frame #, or
// at its start when the field holds no number.
void GotoAuthor(win::HWND dialog) {
  win::BOOL isNumber = win::FALSE;
  const win::UINT frame = win::GetDlgItemInt(dialog, IDC_VERIFYING, &isNumber, win::FALSE);
  RunAuthoring(CurrentDocument(), isNumber ? "!#" + std::to_string(frame) : std::string());
}

void ShowHelp(win::HWND /*dialog*/) {
  RunAuthoring(std::string(settings.ApplDir) + "/help/xrefscan.ide", std::string());
}

void ResetLaunchState() { launch = LaunchState{}; }

}  // namespace app
