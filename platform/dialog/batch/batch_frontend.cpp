#include "platform/dialog/batch/batch_frontend.h"

#include <algorithm>
#include <iostream>
#include <ostream>

namespace win {

std::string FormatBoxLine(const std::string& caption, const std::string& text) {
  std::string line = caption;
  line += ": ";
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const char ch = text[i];
    if (ch != '\r' && ch != '\n') {
      line += ch;
      continue;
    }
    if (ch == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
    line += '\n';
    // An empty continuation line carries no trailing blanks.
    if (i + 1 < end && text[i + 1] != '\r' && text[i + 1] != '\n') line += "  ";
  }
  line += '\n';
  return line;
}

BatchFrontEnd::BatchFrontEnd(Driver driver, bool answerYes)
    : BatchFrontEnd(std::move(driver), answerYes, std::cerr) {}

BatchFrontEnd::BatchFrontEnd(Driver driver, bool answerYes, std::ostream& boxes)
    : driver_(std::move(driver)), answerYes_(answerYes), boxes_(boxes) {}

void BatchFrontEnd::RunDialog(HWND dialog) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } guard(depth_);
  if (depth_ == 1 && driver_) driver_(dialog);
  if (!dialog->ended) EndDialog(dialog, -2);
}

int BatchFrontEnd::ShowMessageBox(HWND /*owner*/, const std::string& text,
                                  const std::string& caption, UINT type) {
  captions_.push_back(caption);
  if (std::find(leftOut_.begin(), leftOut_.end(), caption) == leftOut_.end())
    boxes_ << FormatBoxLine(caption, text) << std::flush;
  return DefaultBoxAnswer(type, answerYes_);
}

BOOL BatchFrontEnd::ChooseFile(OPENFILENAME* ofn) {
  if (files_.empty()) return FALSE;
  std::string name = std::move(files_.front());
  files_.pop_front();
  return SetChosenFile(ofn, name);
}

bool BatchFrontEnd::ShownWithCaption(const std::string& caption) const {
  return std::find(captions_.begin(), captions_.end(), caption) != captions_.end();
}

}  // namespace win
