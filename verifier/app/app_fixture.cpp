#include "verifier/app/app_fixture.h"

#include <stdlib.h>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/process.h"
#include "platform/window.h"
#include "verifier/app/reset_state.h"
#include "verifier/app/resources.h"
#include "verifier/app/settings.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/checks/reset_state.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"

namespace app::testing {

std::string DocShape::Render() const {
  std::string text = file + "\n";
  for (int n = 1; n <= frames; ++n) {
    const auto attr = attrs.find(n);
    const auto body = bodies.find(n);
    text += "<FRAME LABEL=\"F" + std::to_string(n) + "\"" +
            (attr != attrs.end() ? " " + attr->second : "") + ">\n";
    text += (body != bodies.end() ? body->second : "Text of frame " + std::to_string(n)) + "\n";
    text += "</FRAME>\n";
  }
  return text + "</FILE>\n";
}

std::string FileHeader(const std::string& name) {
  return "\r\nFILE TO VERIFY:  '" + name + "'\r\n";
}

std::string FrameHeader(const std::string& label) {
  return "\r\n*******  FRAME TO VERIFY:  '" + label + "'  *******\r\n";
}

std::string Normalized(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return name;
}

void AppTest::SetUp() {
  const char* editor = getenv("EDITOR");
  hadEditor_ = editor != nullptr;
  if (hadEditor_) savedEditor_ = editor;
  unsetenv("EDITOR");

  ini_ = std::make_unique<win::testing::ScopedWinIni>(Path("win.ini"));
  win::ResetWindows();
  ResetState();
  checks::ResetState();
  frameindex::ResetState();
  scanner::ResetState();
  WriteWinIni();

  win::SetExitHook(win::ThrowingExitHook);
  win::SetExecHook([this](const std::string& commandLine, int show) {
    commands_.push_back(commandLine);
    shows_.push_back(show);
    return 33;
  });
  win::SetFrontEnd(&frontEnd_);
}

void AppTest::TearDown() {
  win::SetFrontEnd(nullptr);
  win::SetExecHook(nullptr);
  win::SetExitHook(nullptr);
  checks::ResetState();
  frameindex::ResetState();
  ini_.reset();
  if (hadEditor_) setenv("EDITOR", savedEditor_.c_str(), 1);
}

void AppTest::WriteWinIni(const std::string& zuvaKeys) {
  win::testing::WriteFile(Path("win.ini"), "[Drives]\nZ=" ZUVA_SOURCE_DIR "/product\n\n[ZUVA]\n"
                                           "ApplDir=Z:\n" +
                                               zuvaKeys);
  win::ReloadDriveMap();
  settings = Settings{};
  ASSERT_EQ(LoadSettings(), 1);
}

std::string AppTest::Write(const std::string& name, const std::string& bytes) {
  win::testing::WriteFile(Path(name), bytes);
  win::FlushNameCache();
  return Path(name);
}

int AppTest::RunDialog(std::function<void(win::HWND)> script) {
  frontEnd_.AddScript(std::move(script));
  return win::DialogBox(nullptr, VerifyDialogTemplate, nullptr, DLGPROCVERIFY);
}

void AppTest::AddAndSelect(win::HWND dialog, const std::string& fullName) {
  frontEnd_.QueueFile(fullName);
  win::user::Click(dialog, IDC_ADDIDE);
  const auto items = win::ScriptedFrontEnd::Items(dialog, IDC_FILELIST);
  ASSERT_FALSE(items.empty());
  ASSERT_EQ(items.back(), fullName);
  win::user::Select(dialog, IDC_FILELIST, static_cast<int>(items.size()) - 1);
}

std::vector<win::ScriptedFrontEnd::Box> AppTest::Verify(win::HWND dialog) {
  const std::size_t before = frontEnd_.boxes().size();
  win::user::Click(dialog, IDC_STARTVERIFY);
  return {frontEnd_.boxes().begin() + static_cast<std::ptrdiff_t>(before),
          frontEnd_.boxes().end()};
}

std::vector<std::string> AppTest::Captions(
    const std::vector<win::ScriptedFrontEnd::Box>& boxes) {
  std::vector<std::string> captions;
  for (const auto& box : boxes) captions.push_back(box.caption);
  return captions;
}

}  // namespace app::testing
