// What the tests of the verifier application share: a private directory
// with its own WIN.INI (drive Z: is the product kit, ApplDir Z:), every
// module reset, WinExec recorded instead of run, the verify dialog run on
// the scripted front end, and small IDE documents.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/test_support.h"

namespace app::testing {

// A document of frames labelled F1, F2, ...: `file` is its FILE start tag,
// attrs[n] extra attributes of frame n's FRAME tag, bodies[n] its content.
struct DocShape {
  int frames = 1;
  std::string file = "<FILE>";
  std::map<int, std::string> attrs;
  std::map<int, std::string> bodies;
  std::string Render() const;
};

// The report's own lines.
std::string FileHeader(const std::string& name);
std::string FrameHeader(const std::string& label);

// Lower-cased with forward slashes, as a load leaves a name.
std::string Normalized(std::string name);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rewrites WIN.INI: the drive map, [ZUVA] ApplDir=Z: and `zuvaKeys`
  // (lines "KEY=VALUE\n"), then reads the settings again.
  void WriteWinIni(const std::string& zuvaKeys = "");

  std::string Path(const std::string& name) const { return dir_ / name; }
  // Writes a file under the test's directory and returns its full name.
  std::string Write(const std::string& name, const std::string& bytes);

  // Runs VERIFYDLG on the scripted front end; returns DialogBox's code.
  int RunDialog(std::function<void(win::HWND)> script);

  // In scripts: adds a file through Add IDE File and selects it.
  void AddAndSelect(win::HWND dialog, const std::string& fullName);
  // Presses Start Verify and returns the boxes it showed.
  std::vector<win::ScriptedFrontEnd::Box> Verify(win::HWND dialog);
  // Captions of boxes, in order.
  static std::vector<std::string> Captions(const std::vector<win::ScriptedFrontEnd::Box>& boxes);

  win::testing::TempDir dir_;
  std::unique_ptr<win::testing::ScopedWinIni> ini_;
  win::ScriptedFrontEnd frontEnd_;
  std::vector<std::string> commands_;  // what WinExec was given
  std::vector<int> shows_;
  std::string savedEditor_;
  bool hadEditor_ = false;
};

}  // namespace app::testing
