// What a terminal too small for the dialogs shows: a window over the whole
// terminal, above everything open, that says what size is needed and takes
// every key and click until the terminal is large enough and it goes.
#pragma once
#include <final/final.h>

#include <string>

namespace win::tui {

class TooSmallCover final : public finalcut::FDialog {
 public:
  // Covers the terminal under `caption` (the outermost dialog's) for
  // dialogs that need `needWidth` x `needHeight` cells.
  TooSmallCover(finalcut::FWidget* parent, const std::wstring& caption, int needWidth,
                int needHeight);

  // Fills the terminal again after its size changed.
  void Fit();
  // Only the front end takes the cover away, by deleting it.
  void hide() override {}

 protected:
  void onKeyPress(finalcut::FKeyEvent* ev) override { ev->accept(); }
  void onMouseDown(finalcut::FMouseEvent*) override {}
  void onMouseUp(finalcut::FMouseEvent*) override {}
  void onMouseMove(finalcut::FMouseEvent*) override {}
  void onMouseDoubleClick(finalcut::FMouseEvent*) override {}
  void onClose(finalcut::FCloseEvent* ev) override { ev->ignore(); }
  void adjustSize() override;
  void draw() override;

 private:
  int needWidth_;
  int needHeight_;
  bool fitting_ = false;
};

}  // namespace win::tui
