// The frame index file reader on arbitrary bytes. The input becomes the
// index file of a small IDE file, stamped as current (and, as the first
// byte says, made read-only), and the document is loaded. Whatever the
// bytes, the load must not crash or read outside the file or its block, and
// a load that succeeds must leave an index whose every record names a place
// in the text and ends its label within the record.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verifier/frameindex/frameindex.h"

namespace {

// Boxes are answered without being shown, so the run stays quiet.
class SilentFrontEnd : public win::FrontEnd {
 public:
  void RunDialog(win::HWND dialog) override { dialog->ended = true; }
  int ShowMessageBox(win::HWND, const std::string&, const std::string&, win::UINT type) override {
    return win::DefaultBoxAnswer(type, false);
  }
  win::BOOL ChooseFile(win::OPENFILENAME*) override { return win::FALSE; }
};

struct Harness {
  std::string home;  // the directory libFuzzer works in; a load moves away from it
  std::string dir;
  std::string ide;
  std::string index;
  std::size_t textLength = 0;
  SilentFrontEnd frontEnd;

  Harness() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
    home = cwd;
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/frameindex-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    setenv("WININI", (dir + "/win.ini").c_str(), 1);
    ide = dir + "/doc.ide";
    index = dir + "/doc.FRM";
    const std::string text =
        "<FILE TITLE=\"fuzz\">\n<FRAME LABEL=\"Intro\" NEXT=\"#2\">one</FRAME>\n"
        "<FRAME LABEL=\"Second\">two</FRAME>\n<FRAME>three</FRAME>\n</FILE>\n";
    textLength = text.size();
    Write(ide, text.data(), text.size());
    win::SetFrontEnd(&frontEnd);
    win::SetExitHook(&win::ThrowingExitHook);
  }
  ~Harness() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static void Write(const std::string& path, const void* bytes, std::size_t size) {
    ::chmod(path.c_str(), 0644);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(bytes, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
};

Harness& harness() {
  static Harness h;
  return h;
}

void CheckIndex(std::size_t textLength) {
  using namespace frameindex;
  if (document.DocumentLength != textLength) std::abort();
  const FrameIndexRecord* records = frameIndex.FrameIndex;
  const int count = frameIndex.FrameCount;
  if (count < 0 || count > frameIndex.FrameIndexCapacity) std::abort();
  for (int i = 0; i < count; ++i) {
    if (std::memchr(records[i].label, '\0', sizeof records[i].label) == nullptr) std::abort();
    if (records[i].offset < 0 || static_cast<std::size_t>(records[i].offset) > textLength)
      std::abort();
    // What the run and the checks do with an index: visit frames by number,
    // find labels.
    FindFrame(records[i].label, records, count);
    const FrameIndexRecord* r = GetFrameRecord(records, count, i + 1);
    if (r != nullptr && document.DocumentText[r->offset] == '\x7f') std::abort();
  }
  FindFrame("#1", records, count);
  FindFrame("intro", records, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  const bool readOnly = size > 0 && (data[0] & 1) != 0;
  Harness::Write(h.index, data, size);
  frameindex::ResetFrameIndex();
  if (!frameindex::InitFrameIndex()) return 0;
  frameindex::SetTimeStamp(h.ide.c_str(), h.index.c_str());
  if (readOnly) ::chmod(h.index.c_str(), 0444);
  win::FlushNameCache();

  std::string name = h.ide;
  try {
    if (frameindex::LoadIdeFile(name.data())) CheckIndex(h.textLength);
  } catch (const win::ProgramExit&) {
    std::abort();  // the IDE file is well formed: nothing may end the program
  }
  frameindex::ResetFrameIndex();
  if (chdir(h.home.c_str()) != 0) std::abort();
  return 0;
}
