// The headless front end of the batch commands: a driver works the dialog
// as the command line says, boxes go to a stream, questions are answered
// from the options. It never creates the terminal toolkit.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace win {

// One box as the batch front end writes it: caption, ": ", text and a
// newline; line breaks in the text (CR LF, CR, LF) become newlines with
// continuation lines indented by two blanks, and trailing breaks are
// dropped, so every box stays one recognisable entry.
std::string FormatBoxLine(const std::string& caption, const std::string& text);

class BatchFrontEnd : public FrontEnd {
 public:
  using Driver = std::function<void(HWND)>;

  // `boxes` must outlive the front end.
  explicit BatchFrontEnd(Driver driver, bool answerYes = false);
  BatchFrontEnd(Driver driver, bool answerYes, std::ostream& boxes);

  // The outermost dialog runs the driver and is then ended with -2 if the
  // driver did not end it; a dialog opened from one of its commands has no
  // driver of its own and is ended with -2 at once.
  void RunDialog(HWND dialog) override;
  // Writes the box and answers IDOK, or IDYES / IDNO as answerYes says.
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  // The next queued name; FALSE (a cancel) when the queue is empty or the
  // name does not fit the caller's buffer.
  BOOL ChooseFile(OPENFILENAME* ofn) override;

  void QueueFile(std::string fullName) { files_.push_back(std::move(fullName)); }
  // Boxes with this caption are still counted and answered, but not
  // written: a quiet command leaves out what only tells that all went well.
  void LeaveOut(std::string caption) { leftOut_.push_back(std::move(caption)); }

  bool ShownWithCaption(const std::string& caption) const;
  std::size_t BoxCount() const { return captions_.size(); }

 private:
  Driver driver_;
  bool answerYes_;
  std::ostream& boxes_;
  int depth_ = 0;
  std::deque<std::string> files_;
  std::vector<std::string> captions_;
  std::vector<std::string> leftOut_;
};

}  // namespace win
