// The terminal front end: dialogs, boxes and the Open dialog on the
// FINAL CUT toolkit. RunOnTerminal (run_on_terminal.h) makes and installs
// it; nothing else needs to see this header.
#pragma once
#include <final/final.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace win::tui {

class DialogWindow;
class TooSmallCover;

class TerminalFrontEnd final : public FrontEnd {
 public:
  explicit TerminalFrontEnd(finalcut::FApplication& app);
  ~TerminalFrontEnd() override;

  void RunDialog(HWND dialog) override;
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  BOOL ChooseFile(OPENFILENAME* ofn) override;
  void ControlChanged(HWND dialog, int id) override;
  // Leaves the toolkit's screen, gives the program the terminal in the
  // foreground, waits for it, takes the terminal back and draws it all.
  int RunInForeground(const std::vector<std::string>& argv) override;
  void SetControlNote(HWND dialog, int id, const std::string& note) override;
  // Reads what was typed (at most every few milliseconds, without
  // waiting) and drops it: true when Escape was among it.
  bool EscapePressed() override;

  // Looks at the terminal: draws it whole after a stop, covers it while
  // it is too small for the dialogs, and keeps every box and sub-window
  // over the dialog it belongs to. Called on every turn of the toolkit's
  // loop, and through Pump while a procedure keeps the thread.
  void Tick();
  // While a procedure runs (no loop turns): a change of the terminal's
  // size is taken in as the loop would, then Tick.
  void Pump();
  // True while the terminal is too small and covered: no window takes input.
  bool Covered() const { return cover_ != nullptr; }
  // The whole screen drawn again, as after a stop (Ctrl+L).
  void RedrawWhole();

 private:
  // What a box or a dialog opens over: the innermost dialog on the screen,
  // or the toolkit's application before the first one.
  finalcut::FWidget* Parent();
  void Cover();
  void PlaceOverDialogs();
  void FocusTopWindow();
  bool SizeChanged();
  void TakeNewSize();

  finalcut::FApplication& app_;
  std::vector<DialogWindow*> windows_;  // innermost last
  TooSmallCover* cover_ = nullptr;
  std::chrono::steady_clock::time_point lastKeyRead_{};
  unsigned askedWidth_ = 0;  // the last size a resize was made for
  unsigned askedHeight_ = 0;
};

// The front end of the running terminal session; nullptr without one.
TerminalFrontEnd* ActiveTerminalFrontEnd();

}  // namespace win::tui
