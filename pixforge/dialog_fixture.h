// What the dialog tests share: the conversion dialog run on the scripted
// front end with a product directory, and every program start recorded
// instead of made.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pixforge/cursor.h"
#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/resources.h"
#include "platform/dialog.h"
#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/exec.h"

namespace pixforge::testing {

struct Started {
  std::string command;
  int show;
  bool operator==(const Started&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Started& s) {
  return os << '{' << s.command << ", show " << s.show << '}';
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDialogState();
    ResetProgram();
    cursorState = CursorState{};
    std::strcpy(program.ProductDir, "C:\\APPS");
    previousFrontEnd_ = win::SetFrontEnd(frontEnd());
    win::SetExecHook([this](const std::string& command, int show) {
      started.push_back({command, show});
      return 33;
    });
  }

  void TearDown() override {
    win::SetExecHook(nullptr);
    win::SetFrontEnd(previousFrontEnd_);
  }

  // The front end the dialog runs on; a test may bring its own.
  virtual win::ScriptedFrontEnd* frontEnd() { return &scripted; }

  // Opens the conversion dialog, runs `script` in it and returns the
  // dialog's result.
  int RunDialog(std::function<void(win::HWND)> script) {
    frontEnd()->AddScript(std::move(script));
    return win::DialogBox(nullptr, GraphicsCnvBox(), nullptr, GRAPHICSCNV);
  }

  static bool Checked(win::HWND d, int id) { return win::ScriptedFrontEnd::Checked(d, id); }
  static bool Enabled(win::HWND d, int id) { return win::ScriptedFrontEnd::Enabled(d, id); }
  static std::string Text(win::HWND d, int id) { return win::ScriptedFrontEnd::Text(d, id); }

  // Select Input File, answered with `name`.
  void Choose(win::HWND dialog, const std::string& name) {
    frontEnd()->QueueFile(name);
    win::user::Click(dialog, IDC_SELECT_INPUT);
  }

  win::ScriptedFrontEnd scripted;
  std::vector<Started> started;

 private:
  win::FrontEnd* previousFrontEnd_ = nullptr;
};

}  // namespace pixforge::testing
