// An edit field of the model: one line of text, drawn in every cell of
// its place (no margins, so a three-character field shows three
// characters). Typing is reported as the field's new text; the model
// decides what it keeps (upper case, a read-only field, a field that takes
// only what fits). With the focus the field shows the text around the
// cursor; without it, the whole text, or ".." and its end when it is too
// long, so that neither a name nor a number is ever shown cut silently.
#pragma once
#include "platform/dialog/tui/cell_layout.h"
#include "platform/dialog/tui/control_host.h"
#include "platform/dialog/tui/shown_text.h"

namespace win::tui {

class EditWidget final : public finalcut::FWidget, public ControlMirror {
 public:
  EditWidget(finalcut::FWidget* parent, ControlHost& host, int index, const Control& control,
             const CellRect& cells);

  void Show(const Control& control) override;
  finalcut::FWidget& Widget() override { return *this; }

  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  void onFocusOut(finalcut::FFocusEvent* ev) override;

 private:
  void draw() override;
  // Applies an edit to the shown text and reports it; false if nothing changed.
  bool Insert(wchar_t c);
  void Erase(std::size_t at);
  void Report();
  void KeepCursorInView();
  std::size_t CursorColumn() const;

  ControlHost& host_;
  int index_;
  bool upperCase_;
  bool readOnly_;
  std::size_t limit_;
  std::string bytes_;  // the model's text as last shown
  ShownString shown_;  // and how it was shown
  std::wstring text_;  // what the field shows (the user's edits included)
  std::size_t cursor_ = 0;
  std::size_t offset_ = 0;  // first character in view while focused
  bool enabled_ = true;
};

}  // namespace win::tui
