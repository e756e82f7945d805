// The frame index on arbitrary bytes, two ways, as the first byte says.
//
// As an index file: the input becomes the index file of a small IDE file,
// stamped as current (and made read-only when the second bit says so), and
// the document is loaded. Whatever the bytes, the load must not crash or
// read outside the file or its block, and a load that succeeds must leave
// an index whose every record names a place in the text and ends its label
// within the record.
//
// As a document: the input is indexed, the index written and read back.
// The records read back must be the records built, byte for byte, and the
// index just built must be trusted as its text's own.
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
  std::string built;  // the IDE file of the round trip
  std::string builtIndex;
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
    built = dir + "/built.ide";
    builtIndex = dir + "/built.FRM";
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

// The bytes as a document: build, write, read back, compare.
void RoundTrip(const std::uint8_t* data, std::size_t size) {
  using namespace frameindex;
  Harness& h = harness();
  std::string text(reinterpret_cast<const char*>(data), size);
  Harness::Write(h.built, text.data(), text.size());
  ::unlink(h.builtIndex.c_str());
  win::FlushNameCache();
  int n = 0;
  try {
    n = BuildFrameIndex(text.data(), h.built.c_str());
  } catch (const win::ProgramExit&) {
    return;  // markup the scanner gives up on ends the program, as it would
  }
  // No index file: a build that failed (more frames than an index takes).
  if (n == 0 && !std::filesystem::exists(h.builtIndex)) return;
  const int count = frameIndex.FrameCount;
  const std::string records(reinterpret_cast<const char*>(frameIndex.FrameIndex),
                            static_cast<std::size_t>(count) * sizeof(FrameIndexRecord));
  std::memset(frameIndex.FrameIndex, 0x5A, records.size());
  frameIndex.FrameCount = 0;
  int read = 0;
  try {
    read = LoadFrameIndexFile(text.data(), h.built.c_str());
  } catch (const win::ProgramExit&) {
    std::abort();  // the tags were read whole by the build
  }
  if (read != 1) std::abort();  // the index just built is not its text's
  if (frameIndex.FrameCount != count || frameIndex.LabelCompareLength != LabelLimit) std::abort();
  if (std::memcmp(frameIndex.FrameIndex, records.data(), records.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  if (size > 0 && (data[0] & 1) != 0) {
    frameindex::ResetFrameIndex();
    if (!frameindex::InitFrameIndex()) return 0;
    RoundTrip(data + 1, size - 1);
    frameindex::ResetFrameIndex();
    if (chdir(h.home.c_str()) != 0) std::abort();
    return 0;
  }
  const bool readOnly = size > 0 && (data[0] & 2) != 0;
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
