#include "pixforge/control_text.h"

#include "platform/dialog.h"

namespace pixforge {

std::string ControlText(win::HWND dialog, int id) {
  std::string text(128, '\0');
  for (;;) {
    const win::UINT n = win::GetDlgItemText(dialog, id, text.data(), static_cast<int>(text.size()));
    if (n + 1 < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace pixforge
