#include "platform/dialog/tui/terminal_box.h"

#include <algorithm>
#include <array>

#include <termios.h>
#include <unistd.h>

#include "platform/dialog/tui/control_host.h"
#include "platform/dialog/tui/push_button_widget.h"
#include "platform/dialog/tui/shown_text.h"
#include "platform/dialog/tui/terminal_front_end.h"

namespace win::tui {
namespace {

using Button = finalcut::FMessageBox::ButtonType;

enum : int { kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5 };

struct BoxKind {
  std::array<Button, 3> buttons;
  int escape;  // the answer Escape and the close control give; 0: none
};

// The buttons of each MB_ type, in Windows' order.
BoxKind KindOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{Button::Ok, Button::Cancel, Button::Reject}, IDCANCEL};
    case 2:  // MB_ABORTRETRYIGNORE
      return {{Button::Abort, Button::Retry, Button::Ignore}, 0};
    case 3:  // MB_YESNOCANCEL
      return {{Button::Yes, Button::No, Button::Cancel}, IDCANCEL};
    case MB_YESNO:
      return {{Button::Yes, Button::No, Button::Reject}, 0};
    case 5:  // MB_RETRYCANCEL
      return {{Button::Retry, Button::Cancel, Button::Reject}, IDCANCEL};
    default:
      return {{Button::Ok, Button::Reject, Button::Reject}, IDOK};
  }
}

int Answer(Button b) {
  switch (b) {
    case Button::Ok:
      return IDOK;
    case Button::Cancel:
      return IDCANCEL;
    case Button::Yes:
      return IDYES;
    case Button::No:
      return IDNO;
    case Button::Abort:
      return kIdAbort;
    case Button::Retry:
      return kIdRetry;
    case Button::Ignore:
      return kIdIgnore;
    default:
      return 0;
  }
}

// A box whose Escape and close control do nothing when it has no answer
// for them: a question must be answered.
class TerminalBox final : public finalcut::FMessageBox {
 public:
  TerminalBox(const std::wstring& caption, std::wstring message, const BoxKind& kind,
              finalcut::FWidget* parent)
      : FMessageBox(caption, std::move(message), kind.buttons[0], kind.buttons[1], kind.buttons[2],
                    parent),
        mustAnswer_(kind.escape == 0) {
    if (mustAnswer_) setTitlebarButtonVisibility(false);
    UseDialogButtonLook(*this);
  }

  void onKeyPress(finalcut::FKeyEvent* ev) override {
    if (ev->key() == finalcut::FKey::Ctrl_l) {
      if (TerminalFrontEnd* frontEnd = ActiveTerminalFrontEnd()) frontEnd->RedrawWhole();
      ev->accept();
      return;
    }
    if (IsWindowSwitchKey(ev->key()) || (mustAnswer_ && finalcut::isEscapeKey(ev->key()))) {
      ev->accept();
      return;
    }
    FMessageBox::onKeyPress(ev);
  }

 private:
  bool mustAnswer_;
};

}  // namespace

int ShowTerminalBox(finalcut::FWidget* parent, const std::string& text, const std::string& caption,
                    UINT type) {
  const BoxKind kind = KindOf(type);
  std::size_t width = 60;
  if (parent != nullptr) {
    const std::size_t desktop = parent->getDesktopWidth();
    width = std::clamp<std::size_t>(desktop > 10 ? desktop - 10 : 10, 10, 72);
  }
  std::wstring joined;
  for (const std::wstring& line : BoxLines(text, width)) {
    if (!joined.empty()) joined += L'\n';
    joined += line;
  }
  // The toolkit takes the box's ownership through its parent; it is
  // deleted here, when it has been answered.
  auto* box = new TerminalBox(Decode(caption).text, std::move(joined), kind, parent);
  // What was typed before the box was there was not meant for it (an
  // Enter typed during a run would dismiss the box that ends it).
  tcflush(STDIN_FILENO, TCIFLUSH);
  finalcut::FKeyboard::getInstance().clearKeyBuffer();
  int answer = 0;
  // A question comes back until it is answered; a toolkit that is
  // shutting down shows nothing, and gets the answer that risks nothing.
  while (answer == 0 && !finalcut::FApplication::isQuit()) {
    answer = Answer(box->exec());
    if (answer == 0) answer = kind.escape;
  }
  delete box;
  return answer != 0 ? answer : DefaultBoxAnswer(type, false);
}

}  // namespace win::tui
