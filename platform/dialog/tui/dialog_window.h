// One running dialog on the terminal: a toolkit dialog holding a widget
// for each control of the model, laid out on the character grid.
//
// The model stays the truth. What the user does reaches the procedure as
// the user's action on the model (win::user), and afterwards every widget
// shows the model again; what the procedure changes while it runs is
// shown control by control. The procedure runs inside the toolkit's event
// handler and keeps the thread; its boxes and dialogs are nested modal
// loops, during which this dialog takes no input.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"

namespace win::tui {

class DialogWindow final : public finalcut::FDialog, private ControlHost {
 public:
  DialogWindow(finalcut::FWidget* parent, HWND model);

  // Shows the dialog and runs the toolkit's loop until the procedure has
  // ended the dialog.
  void Run();
  HWND Model() const { return model_; }
  // The procedure changed control `id`: shows it, and sends the screen to
  // the terminal now and then, so that a long run shows its progress.
  void ControlChanged(int id);
  // The toolkit hides a dialog to close it (a double click on its menu
  // button); only the procedure ends this one, so that is Cancel.
  void hide() override;
  // Centres the dialog on the terminal; where the terminal is too small,
  // the front end covers it.
  void FitTerminal();
  // The cells the dialog needs, its frame included.
  int NeededWidth() const;
  int NeededHeight() const;
  std::wstring Caption() const;
  // A note beside control `id` that the model does not hold: shown under
  // the control while the control shows a text.
  void SetNote(int id, const std::string& note);

 protected:
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  // While a box or a dialog is open over this one, a click on this one
  // must not raise it over them.
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseUp(finalcut::FMouseEvent* ev) override;
  void onMouseMove(finalcut::FMouseEvent* ev) override;
  void onMouseDoubleClick(finalcut::FMouseEvent* ev) override;
  void onClose(finalcut::FCloseEvent* ev) override;
  void onShow(finalcut::FShowEvent* ev) override;
  void adjustSize() override;

 private:
  // ControlHost
  void Clicked(int index) override;
  void Selected(int index, int item) override;
  void Edited(int index, const std::string& text) override;
  void Focused(int index) override;
  bool DialogKey(int index, finalcut::FKey key) override;
  bool Interactive() const override;

  void CreateWidgets();
  // Runs a user's action on the model (the procedure sees it), then ends
  // the toolkit's dialog if the procedure ended the model's, or shows it.
  template <class Action>
  void Act(Action action);
  void ShowAll();
  void ShowFocus();
  void FocusIndex(int index);
  void Flush();
  void ShowNote();

  void TabTo(int direction);
  void ArrowInGroup(int index, int direction);
  void PressDefault(int index);
  void PressKeepingFocus(int index);
  void Mnemonic(char key);
  int NextFocusable(int from, int direction, bool tabStops) const;
  const Control& ControlAt(int index) const;

  HWND model_;
  DialogCells cells_;
  std::vector<ControlMirror*> mirrors_;  // one per control; nullptr for none
  int busy_ = 0;
  bool finishing_ = false;
  bool fitting_ = false;
  int noteIndex_ = -1;
  std::wstring note_;
  finalcut::FLabel* noteLabel_ = nullptr;
  std::chrono::steady_clock::time_point lastFlush_{};
};

}  // namespace win::tui
