#include "verifier/app/dialog_text.h"

#include <vector>

#include "platform/dialog.h"

namespace app {

std::string DlgItemString(win::HWND dialog, int id) {
  // GetDlgItemText fills all but the NUL when it had to cut: grow until it
  // leaves room to spare.
  std::vector<char> buffer(256);
  for (;;) {
    const int size = static_cast<int>(buffer.size());
    const win::UINT n = win::GetDlgItemText(dialog, id, buffer.data(), size);
    if (static_cast<int>(n) < size - 1) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

int SelectedEntry(win::HWND dialog, int listId) {
  const win::LRESULT index = win::SendDlgItemMessage(dialog, listId, win::LB_GETCURSEL, 0, 0);
  return index == win::LB_ERR ? -1 : static_cast<int>(index);
}

bool ListEntryString(win::HWND dialog, int listId, int index, std::string* text) {
  const win::LRESULT length = win::SendDlgItemMessage(
      dialog, listId, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0);
  if (length == win::LB_ERR || length < 0) return false;
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const win::LRESULT copied = win::GetListItemText(dialog, listId, index, buffer.data(),
                                                   static_cast<int>(buffer.size()));
  if (copied == win::LB_ERR) return false;
  text->assign(buffer.data());
  return true;
}

}  // namespace app
