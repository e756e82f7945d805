#include "platform/dialog/tui/file_chooser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/dialog/tui/control_host.h"
#include "platform/dialog/tui/file_query.h"
#include "platform/dialog/tui/push_button_widget.h"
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
// apart; here the pattern it is given is folded. Its title is the
// caller's. Enter in the name field ends it as the Open button does, so
// that the caller resolves a typed name, a folder or a pattern in one
// place (the toolkit's own handling would send a name with a folder in it
// to "/"). The field can start selected: the first key typed then
// replaces its text, as in the dialogs people know.
class OpenDialog final : public finalcut::FFileDialog {
 public:
  OpenDialog(const std::string& dir, const std::string& pattern, const std::string& field,
             bool selected, const std::wstring& title, finalcut::FWidget* parent)
      : FFileDialog(finalcut::FString(dir), finalcut::FString(CaseFoldedPattern(pattern)),
                    DialogType::Open, parent),
        title_(title) {
    setText(title_);
    UseDialogButtonLook(*this);
    name_ = ChildOf<finalcut::FLineEdit>(*this);
    list_ = ChildOf<finalcut::FListBox>(*this);
    if (name_ != nullptr) {
      field_ = Decode(field).text;  // as the user knows it, not folded
      name_->setText(field_);
      selected_ = selected && !field_.empty();
      name_->delCallback("activate");
      name_->addCallback("activate", [this] {
        entered_ = true;
        done(ResultCode::Accept);
      });
      name_->addCallback("changed", [this] { ReplaceSelection(); });
      if (selected_) ShowSelected(true);
    }
    // The list puts the entry under its cursor into the field.
    if (list_ != nullptr) list_->addCallback("row-changed", [this] { Unselect(); });
  }

  void onKeyPress(finalcut::FKeyEvent* ev) override {
    if (IsWindowSwitchKey(ev->key())) {
      ev->accept();
      return;
    }
    FFileDialog::onKeyPress(ev);
  }

  // Whether Enter in the name field ended the dialog.
  bool Entered() const { return entered_; }

  // What the name field holds, blanks around it dropped.
  std::string Typed() const {
    return name_ != nullptr ? name_->getText().trim().toString() : std::string();
  }

  // What the Open button chose: the name in the name field, which follows
  // the list as the cursor moves in it and holds what the user typed, or
  // the entry under the list's cursor when the field holds a pattern.
  std::string Chosen() const {
    const std::string typed = Typed();
    if (!typed.empty() && !IsPattern(typed)) return typed;
    if (list_ == nullptr || list_->getCount() == 0 || list_->currentItem() == 0) return {};
    return list_->getItem(list_->currentItem()).getText().toString();
  }

 private:
  // The field reports a change after the key has gone in: a key typed at
  // the end of the selected text replaces it, and a key that took the
  // text's last character takes all of it.
  void ReplaceSelection() {
    if (!selected_) return;
    Unselect();
    const std::wstring now = name_->getText().toWString();
    if (now.size() > field_.size() && now.starts_with(field_))
      name_->setText(finalcut::FString(now.substr(field_.size())));
    else if (now.size() + 1 == field_.size() && field_.starts_with(now))
      name_->setText(finalcut::FString());
    else
      return;
    name_->redraw();  // the cursor went to the end with the text
  }

  // A selected text is shown in the colours of a selected list entry.
  void ShowSelected(bool on) {
    if (on) {
      const auto& wc = getColorTheme();
      name_->setForegroundColor(wc->selected_current_element_focus_fg);
      name_->setBackgroundColor(wc->selected_current_element_focus_bg);
    } else {
      name_->resetColors();
    }
    name_->redraw();
  }

  void Unselect() {
    if (!selected_) return;
    selected_ = false;
    ShowSelected(false);
  }

  std::wstring title_;
  std::wstring field_;
  finalcut::FLineEdit* name_ = nullptr;
  finalcut::FListBox* list_ = nullptr;
  bool selected_ = false;
  bool entered_ = false;
};

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

BOOL ChooseTerminalFile(finalcut::FWidget* parent, OPENFILENAME* ofn) {
  const FileQuery query = OpenQuery(*ofn, CurrentDirectory());
  std::string dir = ResolvePath(query.directory.c_str());
  if (!IsDirectory(dir)) dir = CurrentDirectory();
  const std::wstring title =
      Decode(ofn->lpstrTitle != nullptr && *ofn->lpstrTitle != '\0' ? ofn->lpstrTitle : "Open")
          .text;
  const std::string home = HomeDirectory();

  // Open on a directory goes into it; a pattern lists its folder; a name
  // that names nothing is said so and stays in the field to be mended.
  // Only a file that exists comes back.
  std::string pattern = query.pattern;
  std::string field = pattern;
  bool selected = true;
  while (!finalcut::FApplication::isQuit()) {
    auto* dialog = new OpenDialog(dir, pattern, field, selected, title, parent);
    const bool accepted = dialog->exec() == finalcut::FDialog::ResultCode::Accept;
    const std::string path = dialog->getPath().toString();
    const bool entered = dialog->Entered();
    const std::string typed = dialog->Typed();
    const std::string name = dialog->Chosen();
    delete dialog;
    if (!accepted) return FALSE;
    dir = path;
    field = pattern;
    selected = true;

    if (entered && IsPattern(typed)) {
      const TypedParts parts = SplitTyped(typed);
      const std::string folder =
          parts.folder.empty() ? path : TypedPath(path, parts.folder, home);
      if (!IsDirectory(folder)) {
        ShowTerminalBox(parent,
                        folder + "\nPath not found.\nPlease verify the correct path was given.",
                        Encode(title), MB_OK);
        field = typed;
        selected = false;
        continue;
      }
      dir = folder;
      pattern = field = parts.rest;
      continue;
    }
    if (name.empty()) continue;
    const std::string chosen = TypedPath(path, name, home);
    if (IsDirectory(chosen)) {
      dir = chosen;
      continue;
    }
    if (!IsRegularFile(chosen)) {
      ShowTerminalBox(parent,
                      chosen + "\nFile not found.\nPlease verify the correct file name was given.",
                      Encode(title), MB_OK);
      field = name;
      selected = false;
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
