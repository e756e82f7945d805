#include "platform/dialog/tui/file_chooser.h"

#include <sys/stat.h>

#include <string>

#include "platform/dialog/tui/control_host.h"
#include "platform/dialog/tui/file_query.h"
#include "platform/dialog/tui/shown_text.h"
#include "platform/dialog/tui/terminal_box.h"
#include "platform/files.h"
#include "platform/sys.h"

namespace win::tui {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return win::sys::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return win::sys::Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

template <class W>
W* ChildOf(finalcut::FWidget& parent) {
  for (finalcut::FObject* child : parent.getChildren())
    if (auto* w = dynamic_cast<W*>(child)) return w;
  return nullptr;
}

// The toolkit's dialog matches its pattern as the shell does, telling case
// apart; here the pattern it is given is folded, and so is every pattern
// the user types into its name field. Its title is the caller's.
class OpenDialog final : public finalcut::FFileDialog {
 public:
  OpenDialog(const std::string& dir, const std::string& pattern, const std::wstring& title,
             finalcut::FWidget* parent)
      : FFileDialog(finalcut::FString(dir), finalcut::FString(CaseFoldedPattern(pattern)),
                    DialogType::Open, parent),
        title_(title) {
    setText(title_);
    name_ = ChildOf<finalcut::FLineEdit>(*this);
    list_ = ChildOf<finalcut::FListBox>(*this);
    if (name_ != nullptr) {
      name_->setText(Decode(pattern).text);  // as the user knows it, not folded
      name_->addCallback("activate", [this] { FoldTypedPattern(); });
    }
  }

  void onKeyPress(finalcut::FKeyEvent* ev) override {
    if (IsWindowSwitchKey(ev->key())) {
      ev->accept();
      return;
    }
    FFileDialog::onKeyPress(ev);
  }

  // What the user chose: the name in the name field, which follows the
  // list as the cursor moves in it and holds what the user typed, or the
  // entry under the list's cursor when the field holds a pattern.
  std::string Chosen() const {
    std::string typed = name_ != nullptr ? name_->getText().trim().toString() : std::string();
    if (!typed.empty() && typed.find_first_of("*?") == std::string::npos) return typed;
    if (list_ == nullptr || list_->getCount() == 0 || list_->currentItem() == 0) return {};
    return list_->getItem(list_->currentItem()).getText().toString();
  }

 private:
  // Runs after the dialog's own handling of Enter in the name field,
  // which has read the directory with the pattern as typed.
  void FoldTypedPattern() {
    const std::string typed = name_->getText().toString();
    if (typed.find_first_of("*?") == std::string::npos || typed.find('/') != std::string::npos)
      return;
    setFilter(finalcut::FString(CaseFoldedPattern(typed)));
    const bool hidden = getShowHiddenFiles();
    setShowHiddenFiles(!hidden);  // reads the directory again
    setShowHiddenFiles(hidden);
    setText(title_);
    redraw();
  }

  std::wstring title_;
  finalcut::FLineEdit* name_ = nullptr;
  finalcut::FListBox* list_ = nullptr;
};

}  // namespace

BOOL ChooseTerminalFile(finalcut::FWidget* parent, OPENFILENAME* ofn) {
  const FileQuery query = OpenQuery(*ofn, CurrentDirectory());
  std::string dir = ResolvePath(query.directory.c_str());
  if (!IsDirectory(dir)) dir = CurrentDirectory();
  const std::wstring title =
      Decode(ofn->lpstrTitle != nullptr && *ofn->lpstrTitle != '\0' ? ofn->lpstrTitle : "Open")
          .text;

  // Open on a directory goes into it; a name that names nothing is said
  // so. Only a file that exists comes back.
  while (!finalcut::FApplication::isQuit()) {
    auto* dialog = new OpenDialog(dir, query.pattern, title, parent);
    const bool accepted = dialog->exec() == finalcut::FDialog::ResultCode::Accept;
    const std::string path = dialog->getPath().toString();
    const std::string name = dialog->Chosen();
    delete dialog;
    if (!accepted) return FALSE;
    if (name.empty()) continue;
    const std::string chosen = name[0] == '/' ? name : path + name;
    if (IsDirectory(chosen)) {
      dir = chosen;
      continue;
    }
    dir = path;
    if (!IsRegularFile(chosen)) {
      ShowTerminalBox(parent,
                      chosen + "\nFile not found.\nPlease verify the correct file name was given.",
                      Encode(title), MB_OK);
      continue;
    }
    if (SetChosenFile(ofn, chosen)) return TRUE;
    ShowTerminalBox(parent,
                    "The name " + chosen + " has " + std::to_string(chosen.size()) +
                        " characters; the program takes at most " +
                        std::to_string(ofn->nMaxFile > 0 ? ofn->nMaxFile - 1 : 0) + ".",
                    Encode(title), MB_OK);
    return FALSE;
  }
  return FALSE;
}

}  // namespace win::tui
