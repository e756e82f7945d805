// What the dialog tests share: the conversion dialog run on the scripted
// front end with a product directory on drive C: (the test's own
// directory), and every program start recorded instead of made.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pixforge/cursor.h"
#include "pixforge/graphics_cnv.h"
#include "pixforge/program.h"
#include "pixforge/reset_state.h"
#include "pixforge/resources.h"
#include "platform/dialog.h"
#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/test_support.h"

namespace pixforge::testing {

// A program start: its arguments one by one, and how it was to be shown.
struct Started {
  std::vector<std::string> argv;
  int show;
  bool operator==(const Started&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Started& s) {
  os << '{';
  for (const std::string& a : s.argv) os << '[' << a << ']';
  return os << ", show " << s.show << '}';
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    std::strcpy(program.ProductDir, "C:\\APPS");
    win::testing::WriteFile(dir_ / "win.ini", "[Drives]\nC=" + dir_.path() + "\n");
    win::ReloadDriveMap();
    previousFrontEnd_ = win::SetFrontEnd(frontEnd());
    win::SetArgvExecHook([this](const std::vector<std::string>& argv, int show) {
      started.push_back({argv, show});
      // An exit status, or WinExec's "started" (2: not found).
      return IsReader(argv) ? readerStatus : viewerMissing && argv[0].ends_with("peekr.exe") ? 2 : 33;
    });
  }

  void TearDown() override {
    win::SetArgvExecHook(nullptr);
    win::SetFrontEnd(previousFrontEnd_);
  }

  // The readers run to their end; the others are started and left.
  static bool IsReader(const std::vector<std::string>& argv) {
    return !argv.empty() && (argv[0].ends_with("rdmac") || argv[0].ends_with("rdpcx"));
  }

  // The native path a program is given for a name on drive C:, which maps
  // to the test's own directory.
  std::string Native(const std::string& name) const { return win::FileArgument(name.c_str()); }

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

  win::testing::TempDir dir_;
  win::testing::ScopedWinIni ini_{dir_ / "win.ini"};
  win::ScriptedFrontEnd scripted;
  std::vector<Started> started;
  bool viewerMissing = false;  // the viewer cannot be started
  int readerStatus = 0;  // how every reader ends

 private:
  win::FrontEnd* previousFrontEnd_ = nullptr;
};

}  // namespace pixforge::testing
