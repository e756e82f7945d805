// The picture link file reader on arbitrary bytes: each input is written
// as a file in the harness's own directory and checked as a GRAPHIC's
// BOARDNO would have it. Names inside the input may point anywhere, so
// the only IDE file a lookup may load is the harness's own document.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/picture_links.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/frameindex/frameindex.h"

namespace {

// Answers every box with OK and shows nothing.
class SilentFrontEnd : public win::FrontEnd {
 public:
  void RunDialog(win::HWND dialog) override { win::EndDialog(dialog, -1); }
  int ShowMessageBox(win::HWND, const std::string&, const std::string&, win::UINT type) override {
    return win::DefaultBoxAnswer(type, false);
  }
  win::BOOL ChooseFile(win::OPENFILENAME*) override { return win::FALSE; }
};

struct Harness {
  std::string dir;
  std::string home;      // the fuzzer's own directory: its corpus names are relative
  std::string document;  // full name of the one loadable IDE file
  std::string input;
  SilentFrontEnd frontEnd;
};
Harness* harness = nullptr;

void RemoveHarnessDir() {
  if (harness == nullptr) return;
  std::error_code ec;
  std::filesystem::remove_all(harness->dir, ec);
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// Loads only the harness's document; any other name fails as a file that
// cannot be opened would.
int LoadOwnDocumentOnly(char* name) {
  const std::string given(name);
  if (given != "doc.ide" && given != harness->document) return 0;
  return frameindex::LoadIdeFile(name);
}

void SetUpHarness() {
  harness = new Harness;
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zuva-piclinks-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  harness->dir = pattern;
  harness->home = win::CurrentDirectory();
  std::atexit(RemoveHarnessDir);
  WriteBytes(harness->dir + "/win.ini", "", 0);
  setenv("WININI", (harness->dir + "/win.ini").c_str(), 1);
  win::ReloadDriveMap();
  if (chdir(harness->dir.c_str()) != 0) std::abort();
  const std::string doc = "<FILE><FRAME LABEL=\"ONE\"></FRAME><FRAME LABEL=\"TWO\"></FRAME></FILE>";
  harness->document = harness->dir + "/doc.ide";
  harness->input = harness->dir + "/input.pl";
  WriteBytes(harness->document, doc.data(), doc.size());
  if (chdir(harness->home.c_str()) != 0) std::abort();
  win::SetFrontEnd(&harness->frontEnd);
  win::SetExitHook(win::ThrowingExitHook);
  if (!frameindex::InitFrameIndex()) std::abort();
  checks::referenceHooks.LoadIdeFile = LoadOwnDocumentOnly;
  checks::report.CurrentIdeFile = harness->document;
  if (!frameindex::LoadIdeFile(checks::report.CurrentIdeFile.data())) std::abort();
  harness->document = checks::report.CurrentIdeFile;  // as the load normalised it
  checks::report.ReportFile = win::OpenFile("/dev/null", win::OF_READWRITE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (harness == nullptr) SetUpHarness();
  // Names in the input resolve in the harness's directory.
  if (chdir(harness->dir.c_str()) != 0) std::abort();
  WriteBytes(harness->input, data, size);
  win::FlushNameCache();
  checks::ClearCheckedPictureLinks();
  checks::ClearReloadFailed();
  checks::report.ReportAllMessages = (size & 1) != 0;
  checks::report.FrameHeaderWritten = false;
  checks::report.FileErrorCount = 0;
  checks::report.FrameErrorCount = 0;
  checks::CheckPICLinks("GRAPHIC", "BOARDNO", "input.pl");
  if (chdir(harness->home.c_str()) != 0) std::abort();
  return 0;
}
