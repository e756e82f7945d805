// The terminal front end: dialogs, boxes and the Open dialog on the
// FINAL CUT toolkit. RunOnTerminal (run_on_terminal.h) makes and installs
// it; nothing else needs to see this header.
#pragma once
#include <final/final.h>

#include <vector>

#include "platform/dialog.h"

namespace win::tui {

class DialogWindow;

class TerminalFrontEnd final : public FrontEnd {
 public:
  explicit TerminalFrontEnd(finalcut::FApplication& app) : app_(app) {}

  void RunDialog(HWND dialog) override;
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  BOOL ChooseFile(OPENFILENAME* ofn) override;
  void ControlChanged(HWND dialog, int id) override;

 private:
  // What a box or a dialog opens over: the innermost dialog on the screen,
  // or the toolkit's application before the first one.
  finalcut::FWidget* Parent();

  finalcut::FApplication& app_;
  std::vector<DialogWindow*> windows_;  // innermost last
};

}  // namespace win::tui
