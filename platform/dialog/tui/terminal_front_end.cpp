#include "platform/dialog/tui/terminal_front_end.h"

#include "platform/dialog/tui/dialog_window.h"
#include "platform/dialog/tui/file_chooser.h"
#include "platform/dialog/tui/terminal_box.h"

namespace win::tui {

finalcut::FWidget* TerminalFrontEnd::Parent() {
  if (!windows_.empty()) return windows_.back();
  return &app_;
}

void TerminalFrontEnd::RunDialog(HWND dialog) {
  if (dialog == nullptr || dialog->tmpl == nullptr) return;
  auto* window = new DialogWindow(Parent(), dialog);
  windows_.push_back(window);
  window->Run();
  windows_.pop_back();
  delete window;
}

int TerminalFrontEnd::ShowMessageBox(HWND /*owner*/, const std::string& text,
                                     const std::string& caption, UINT type) {
  // Owned or not, a box is modal over whatever is on the screen.
  return ShowTerminalBox(Parent(), text, caption, type);
}

BOOL TerminalFrontEnd::ChooseFile(OPENFILENAME* ofn) {
  if (ofn == nullptr) return FALSE;
  return ChooseTerminalFile(Parent(), ofn);
}

void TerminalFrontEnd::ControlChanged(HWND dialog, int id) {
  for (DialogWindow* w : windows_)
    if (w->Model() == dialog) w->ControlChanged(id);
}

}  // namespace win::tui
