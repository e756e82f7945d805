#include "platform/dialog/tui/terminal_front_end.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/dialog/tui/dialog_window.h"
#include "platform/dialog/tui/file_chooser.h"
#include "platform/dialog/tui/terminal_box.h"
#include "platform/dialog/tui/terminal_handover.h"
#include "platform/dialog/tui/too_small_cover.h"
#include "platform/exec.h"
#include "platform/sys.h"

namespace win::tui {
namespace {

TerminalFrontEnd* active = nullptr;

// Whether `window` is above every other window that is shown (menus,
// which every dialog keeps for its title bar, aside).
bool OnTop(const finalcut::FWidget* window) {
  const auto* list = finalcut::FVTerm::getWindowList();
  if (list == nullptr) return false;
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    const auto* w = dynamic_cast<const finalcut::FWidget*>(*it);
    if (w == window) return true;
    if (w != nullptr && w->isShown() && !w->isMenuWidget()) return false;
  }
  return false;
}

// `window` centred on `dialog`, inside its frame and below its caption
// where it fits there.
void PlaceOver(finalcut::FWidget& window, const DialogWindow& dialog) {
  const int dx = dialog.getTermX();
  const int dy = dialog.getTermY();
  const int dw = static_cast<int>(dialog.getWidth());
  const int dh = static_cast<int>(dialog.getHeight());
  const int w = static_cast<int>(window.getWidth());
  const int h = static_cast<int>(window.getHeight());
  int x = dx + (dw - w) / 2;
  int y = dy + (dh - h) / 2;
  // The caption and the top border take two rows, the other borders one.
  if (w <= dw - 2) x = std::clamp(x, dx + 1, dx + dw - 1 - w);
  // One too tall for the inside keeps clear of the caption at least.
  y = h <= dh - 3 ? std::clamp(y, dy + 2, dy + dh - 1 - h) : dy + 2;
  x = std::max(x, 1);
  y = std::max(y, 1);
  if (window.getTermX() != x || window.getTermY() != y) window.setPos(finalcut::FPoint{x, y});
}

}  // namespace

TerminalFrontEnd* ActiveTerminalFrontEnd() { return active; }

TerminalFrontEnd::TerminalFrontEnd(finalcut::FApplication& app) : app_(app) { active = this; }

TerminalFrontEnd::~TerminalFrontEnd() {
  delete cover_;
  if (active == this) active = nullptr;
}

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
  if (cover_ != nullptr && cover_->getParent() == window) {
    delete cover_;
    cover_ = nullptr;
  }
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

int TerminalFrontEnd::RunInForeground(const std::vector<std::string>& argv) {
  LeaveScreen();
  const int status = RunAndWaitInForeground(argv, STDIN_FILENO);
  EnterScreen();
  // Keys typed for the program are not the dialog's.
  tcflush(STDIN_FILENO, TCIFLUSH);
  RedrawWhole();
  return status;
}

void TerminalFrontEnd::SetControlNote(HWND dialog, int id, const std::string& note) {
  for (DialogWindow* w : windows_)
    if (w->Model() == dialog) w->SetNote(id, note);
}

// A lone Escape comes as one byte at the end of what was read (a key with
// Alt, or an arrow, brings more after it), or doubled.
bool TerminalFrontEnd::EscapePressed() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeyRead_ < std::chrono::milliseconds(5)) return false;
  lastKeyRead_ = now;
  bool escape = false;
  for (int rounds = 0; rounds < 16; ++rounds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) break;
    char bytes[256];
    const ssize_t n = sys::Read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) break;
    const std::string_view read(bytes, static_cast<std::size_t>(n));
    escape = escape || read.back() == '\x1b' || read.find("\x1b\x1b") != std::string_view::npos;
  }
  return escape;
}

void TerminalFrontEnd::RedrawWhole() {
  (void)TakeRedrawRequest();
  finalcut::FVTerm::getFOutput()->clearTerm();
  app_.redraw();
  app_.putVTerm();
  app_.flush();
}

// The toolkit learns of a new size from SIGWINCH, and loses one that comes
// while it takes in the one before: the terminal's own size decides.
// A size the toolkit does not take (it keeps a size of its own) is asked
// for once, not on every turn.
bool TerminalFrontEnd::SizeChanged() {
  if (finalcut::FTerm::hasChangedTermSize()) return true;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  if (size.ws_col == app_.getDesktopWidth() && size.ws_row == app_.getDesktopHeight()) return false;
  if (size.ws_col == askedWidth_ && size.ws_row == askedHeight_) return false;
  askedWidth_ = size.ws_col;
  askedHeight_ = size.ws_row;
  return true;
}

void TerminalFrontEnd::Tick() {
  if (SizeChanged()) TakeNewSize();
  if (TakeRedrawRequest()) RedrawWhole();
  Cover();
  if (cover_ == nullptr) PlaceOverDialogs();
}

void TerminalFrontEnd::Pump() { Tick(); }

// What the toolkit's loop does with a new size: every window is told, and
// the screen is drawn again at the new size.
void TerminalFrontEnd::TakeNewSize() {
  finalcut::FTerm::detectTermSize();  // what a lost SIGWINCH would have read
  finalcut::FResizeEvent ev(finalcut::Event::Resize);
  finalcut::FApplication::sendEvent(&app_, &ev);
  if (ev.isAccepted()) finalcut::FTerm::changeTermSizeFinished();
  auto& mouse = finalcut::FMouseControl::getInstance();
  mouse.setMaxWidth(static_cast<std::uint16_t>(app_.getDesktopWidth()));
  mouse.setMaxHeight(static_cast<std::uint16_t>(app_.getDesktopHeight()));
}

// The cover is made anew whenever something opened over it, so that it
// stays the top window (the toolkit raises nothing over a modal one).
void TerminalFrontEnd::Cover() {
  int needW = 0;
  int needH = 0;
  for (const DialogWindow* w : windows_) {
    needW = std::max(needW, w->NeededWidth());
    needH = std::max(needH, w->NeededHeight());
  }
  const bool small = static_cast<int>(app_.getDesktopWidth()) < needW ||
                     static_cast<int>(app_.getDesktopHeight()) < needH;
  if (!small) {
    if (cover_ == nullptr) return;
    delete cover_;
    cover_ = nullptr;
    for (DialogWindow* w : windows_) w->FitTerminal();
    PlaceOverDialogs();
    FocusTopWindow();
    RedrawWhole();
    return;
  }
  if (cover_ != nullptr && OnTop(cover_)) return;
  delete cover_;
  // The toolkit's application takes one child window only: the cover
  // belongs to the outermost dialog.
  cover_ = new TooSmallCover(windows_.front(), windows_.front()->Caption(), needW, needH);
  cover_->show();
  cover_->setFocus();
  cover_->redraw();
}

// The window on top gets the keys again, where its focus was.
void TerminalFrontEnd::FocusTopWindow() {
  const auto* list = finalcut::FVTerm::getWindowList();
  if (list == nullptr) return;
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    auto* w = dynamic_cast<finalcut::FWindow*>(*it);
    if (w == nullptr || !w->isShown() || w->isMenuWidget()) continue;
    w->activateWindow();
    finalcut::FWidget* focus = w->getWindowFocusWidget();
    if (focus == nullptr) focus = w;
    finalcut::setWidgetFocus(focus);
    finalcut::FApplication::setKeyboardWidget(focus);
    return;
  }
}

void TerminalFrontEnd::PlaceOverDialogs() {
  for (DialogWindow* dialog : windows_) {
    for (finalcut::FObject* child : dialog->getChildren()) {
      if (!child->isWidget()) continue;
      auto* widget = static_cast<finalcut::FWidget*>(child);
      // The dialog's own menu opens where its title bar is.
      if (!widget->isWindowWidget() || !widget->isShown() || widget->isMenuWidget()) continue;
      if (dynamic_cast<DialogWindow*>(widget) != nullptr) continue;  // centred on its own
      PlaceOver(*widget, *dialog);
    }
  }
}

}  // namespace win::tui
