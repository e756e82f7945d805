// The two sides of a control on the terminal: the dialog window that holds
// the control model (ControlHost), and the toolkit widget that shows one
// control of it (ControlMirror). A widget never changes the model itself:
// it reports what the user did, the host turns that into the user's
// action on the model and then has every widget show the model again.
#pragma once
#include <final/final.h>

#include <string>

#include "platform/dialog.h"

namespace win::tui {

class ControlHost {
 public:
  // `index` is the control's place in the dialog's controls.
  virtual void Clicked(int index) = 0;
  virtual void Selected(int index, int item) = 0;
  virtual void Edited(int index, const std::string& text) = 0;
  virtual void Focused(int index) = 0;
  // The keys the dialog answers whatever control has the focus: Tab,
  // Escape, Enter, Alt with a mnemonic, arrows between buttons. True when
  // the key was taken; `index` is -1 for the dialog itself.
  virtual bool DialogKey(int index, finalcut::FKey key) = 0;
  // False while the dialog must not take input: its procedure is running
  // (a box or another dialog is open over it) or the terminal is too small.
  virtual bool Interactive() const = 0;

 protected:
  ~ControlHost() = default;
};

class ControlMirror {
 public:
  virtual ~ControlMirror() = default;
  // Shows the control as the model holds it now; draws only what changed.
  virtual void Show(const Control& control) = 0;
  virtual finalcut::FWidget& Widget() = 0;
};

// Alt+1 to Alt+9: the toolkit's keys for raising a window, which would
// lift a dialog over the box that it waits on. The front end's windows
// take them and do nothing.
inline bool IsWindowSwitchKey(finalcut::FKey key) {
  return key >= finalcut::FKey::Meta_1 && key <= finalcut::FKey::Meta_9;
}

}  // namespace win::tui
