// The front end of tests: every dialog runs a script, every box and file
// dialog is recorded and answered from a queue.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace win {

class ScriptedFrontEnd : public FrontEnd {
 public:
  using Script = std::function<void(HWND)>;

  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;  // what the box answered
  };

  struct FileDialog {
    HWND owner;
    std::string title;
    std::string pattern;  // lpstrFile as it came in
    std::string initialDir;
    DWORD flags;
    std::vector<std::string> filter;  // the filter's texts, in order
  };

  // A dialog that ended, as it stood at its end.
  struct EndedDialog {
    std::string name;
    int result;
    std::vector<Control> controls;
  };

  ScriptedFrontEnd() = default;
  // The script of the first dialog that runs.
  explicit ScriptedFrontEnd(Script script) { AddScript(std::move(script)); }

  // Scripts are used one a dialog, in order (a nested dialog takes the
  // next one); a dialog without a script, or whose script returns before
  // ending it, is ended with -2.
  void AddScript(Script script) { scripts_.push_back(std::move(script)); }
  // Answers for the next boxes; with none queued an OK-type box gets IDOK
  // and a Yes/No box IDNO.
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  // Names for the next file dialogs; nullopt cancels. With none queued the
  // dialog is cancelled.
  void QueueFile(std::optional<std::string> fullName) { files_.push_back(std::move(fullName)); }

  void RunDialog(HWND dialog) override;
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  BOOL ChooseFile(OPENFILENAME* ofn) override;
  void ControlChanged(HWND dialog, int id) override;

  const std::vector<Box>& boxes() const { return boxes_; }
  const std::vector<FileDialog>& fileDialogs() const { return fileDialogs_; }
  const std::vector<EndedDialog>& endedDialogs() const { return ended_; }
  // Numbers of the controls reported changed, in order.
  const std::vector<int>& changes() const { return changes_; }
  void ClearRecords();

  // What a script looks at; a missing control reads as empty / false / -1.
  static std::string Text(HWND dialog, int id);
  static bool Checked(HWND dialog, int id);
  static bool Enabled(HWND dialog, int id);
  static std::vector<std::string> Items(HWND dialog, int id);
  static int Selection(HWND dialog, int id);
  // Number of the control with the focus; -1 for none.
  static int FocusId(HWND dialog);

 private:
  std::deque<Script> scripts_;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<Box> boxes_;
  std::vector<FileDialog> fileDialogs_;
  std::vector<EndedDialog> ended_;
  std::vector<int> changes_;
};

}  // namespace win
