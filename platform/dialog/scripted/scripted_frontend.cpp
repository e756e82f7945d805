#include "platform/dialog/scripted/scripted_frontend.h"

namespace win {

void ScriptedFrontEnd::RunDialog(HWND dialog) {
  if (!scripts_.empty()) {
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    if (script) script(dialog);
  }
  if (!dialog->ended) EndDialog(dialog, -2);
  ended_.push_back({dialog->tmpl != nullptr && dialog->tmpl->name != nullptr ? dialog->tmpl->name
                                                                             : "",
                    dialog->result, dialog->controls});
}

int ScriptedFrontEnd::ShowMessageBox(HWND owner, const std::string& text,
                                     const std::string& caption, UINT type) {
  int answer = DefaultBoxAnswer(type, false);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back({owner, text, caption, type, answer});
  return answer;
}

BOOL ScriptedFrontEnd::ChooseFile(OPENFILENAME* ofn) {
  FileDialog record{ofn->hwndOwner};
  if (ofn->lpstrTitle != nullptr) record.title = ofn->lpstrTitle;
  if (ofn->lpstrFile != nullptr) record.pattern = ofn->lpstrFile;
  if (ofn->lpstrInitialDir != nullptr) record.initialDir = ofn->lpstrInitialDir;
  record.flags = ofn->Flags;
  if (const char* p = ofn->lpstrFilter)
    for (; *p != '\0'; p += record.filter.back().size() + 1) record.filter.emplace_back(p);
  fileDialogs_.push_back(std::move(record));

  if (files_.empty()) return FALSE;
  std::optional<std::string> name = std::move(files_.front());
  files_.pop_front();
  return name ? SetChosenFile(ofn, *name) : FALSE;
}

void ScriptedFrontEnd::ControlChanged(HWND /*dialog*/, int id) { changes_.push_back(id); }

void ScriptedFrontEnd::ClearRecords() {
  boxes_.clear();
  fileDialogs_.clear();
  ended_.clear();
  changes_.clear();
}

std::string ScriptedFrontEnd::Text(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr ? c->text : std::string();
}

bool ScriptedFrontEnd::Checked(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr && c->checked;
}

bool ScriptedFrontEnd::Enabled(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr && c->enabled;
}

std::vector<std::string> ScriptedFrontEnd::Items(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr ? c->items : std::vector<std::string>();
}

int ScriptedFrontEnd::Selection(HWND dialog, int id) {
  const Control* c = FindControl(dialog, id);
  return c != nullptr ? c->selection : -1;
}

int ScriptedFrontEnd::FocusId(HWND dialog) {
  if (dialog == nullptr || dialog->focus < 0 ||
      static_cast<std::size_t>(dialog->focus) >= dialog->controls.size())
    return -1;
  return dialog->controls[static_cast<std::size_t>(dialog->focus)].id;
}

}  // namespace win
