// Test environment of the scanner and its warnings: a private directory
// mapped as drive Z: through a WIN.INI of its own, ApplDir on it with a
// programs/messages.err the test writes, a scripted front end that records
// every box, and the exit hook that turns the end of the program into
// win::ProgramExit.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verifier/app/settings.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/scanner/scanner.h"

namespace scanner_test {

// Every code the scanner raises, each shown as its code and argument.
inline const char* const PlainMessages =
    "W0001 %ls\nW0002 %ls\nW0003 %ls\nW0004 %ls\nW0005 %ls\nW0006 %ls\n"
    "W0007 %ls\nW0008 %ls\nW0011 %ls\n";

struct Outcome {
  bool exited = false;
  int status = -1;
  // The boxes in order: a "Processing Error" box as its text, any other as
  // "[caption] text". The "Unrecoverable Error!" box that precedes an exit
  // is checked by Run and left out.
  std::vector<std::string> shown;
};

class ScannerEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zuva_scanner.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const std::string ini = dir_ + "/win.ini";
    std::ofstream(ini) << "[Drives]\nZ=" << dir_ << "\n";
    setenv("WININI", ini.c_str(), 1);
    win::ReloadDriveMap();
    fs::create_directories(dir_ + "/ZUVA/programs");
    std::strcpy(app::settings.ApplDir, "Z:/ZUVA");
    WriteMessages(PlainMessages);
    previousFrontEnd_ = win::SetFrontEnd(&front);
    previousHook_ = win::SetExitHook(win::ThrowingExitHook);
    scanner::ResetState();
  }

  void TearDown() override {
    win::SetExitHook(previousHook_);
    win::SetFrontEnd(previousFrontEnd_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    win::ReloadDriveMap();
    win::FlushNameCache();
  }

  std::string MessagesPath() const { return dir_ + "/ZUVA/programs/messages.err"; }

  void WriteMessages(const std::string& bytes) {
    std::ofstream(MessagesPath(), std::ios::binary | std::ios::trunc) << bytes;
    win::FlushNameCache();
  }

  template <class F>
  Outcome Run(F&& step) {
    front.ClearRecords();
    Outcome o;
    try {
      step();
    } catch (const win::ProgramExit& e) {
      o.exited = true;
      o.status = e.status;
    }
    std::vector<win::ScriptedFrontEnd::Box> boxes = front.boxes();
    if (o.exited) {
      EXPECT_FALSE(boxes.empty());
      if (!boxes.empty()) {
        EXPECT_EQ(boxes.back().text, "Unrecoverable Error!");
        EXPECT_EQ(boxes.back().caption, "");
        EXPECT_EQ(boxes.back().type, win::MB_OK);
        boxes.pop_back();
      }
    }
    for (const auto& b : boxes)
      o.shown.push_back(b.caption == "Processing Error" ? b.text
                                                       : "[" + b.caption + "] " + b.text);
    return o;
  }

  win::ScriptedFrontEnd front;

 private:
  std::string dir_;
  win::FrontEnd* previousFrontEnd_ = nullptr;
  win::ExitHook previousHook_ = nullptr;
};

}  // namespace scanner_test
