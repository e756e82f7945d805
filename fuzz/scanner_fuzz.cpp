// The link checks on arbitrary text: the text is loaded as an IDE file (its
// frame index built by the scanner), and the document header and every
// frame are walked by the checks themselves, as a verification run does.
// A second, fixed document beside it can be referred to, so that checks
// load another document in the middle of a walk.
//
// Every message box is answered at once and the end of the program is
// caught, so the failures left are crashes, hangs and reads outside the
// text (each input is loaded into a fresh block of its size and the NUL,
// so the sanitizer sees any read beyond it). Beyond those:
//   - after each frame the walk has ended inside the text it walks (or on
//     no text at all, once the document could not be loaded again);
//   - the walk is run twice, the second time with the scanner's whole
//     state overwritten by another text's tables after every load a check
//     makes; the report, the verdicts and the boxes must come out the
//     same, since a check that loads another document must give the walk
//     back its tables, opener and place as they were.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/element_checks.h"
#include "verifier/checks/picture_links.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/reset_state.h"
#include "verifier/checks/verify_frame.h"
#include "verifier/checks/walk.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/scanner/scanner.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

constexpr char kOtherDocument[] =
    "<FILE>\n<FRAME LABEL=\"ONE\" NEXT=\"TWO\"><?SET MARKUPST=\"[\">[P>one</FRAME>\n"
    "<FRAME LABEL=\"TWO\" PREVIOUS=\"!doc.ide!INTRO\" STYLE=\"none.sty\">\n"
    "<BUTTON TYPE=FRAME LINK=\"ONE\" BITFILE=\"b.bmp\"><P>two</FRAME>\n</FILE>\n";

// What a scrambled scanner points at: markup that no document holds.
constexpr char kStrayText[] = "<FRAME LABEL=\"STRAY\" NEXT=\"!other.ide!NONE\"><?SET MARKUPST=\"#\">";

// Records every box and answers it as a user pressing Enter would.
class RecordingFrontEnd : public win::FrontEnd {
 public:
  void RunDialog(win::HWND dialog) override { win::EndDialog(dialog, -2); }
  int ShowMessageBox(win::HWND, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    boxes += caption + ": " + text + "\n";
    return win::DefaultBoxAnswer(type, false);
  }
  win::BOOL ChooseFile(win::OPENFILENAME*) override { return win::FALSE; }
  std::string boxes;
};

struct Harness {
  std::string dir;
  std::string home;
  std::string document;  // full name of the fuzzed document
  RecordingFrontEnd frontEnd;
  bool scramble = false;
  std::string verdicts;
};
Harness* harness = nullptr;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "scanner_fuzz: %s\n", what.c_str());
  std::abort();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot write " + path);
  if (!bytes.empty() &&
      ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail("cannot write " + path);
  ::close(fd);
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// The worst a load can leave behind: every table, buffer and place of the
// scanner taken by a text that is neither document.
void Scramble() {
  scanner::ScannerState& s = scanner::scan;
  const auto fill = [](char* field, std::size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
  };
  s.ScanPosition = kStrayText;
  s.LastTagStart = kStrayText;
  s.FoundMarkupKind = scanner::MarkupInstruction;
  s.MarkupStartChar = '#';
  for (scanner::Table* t : {&s.AttributeTable, &s.InstructionTable}) {
    fill(t->name, sizeof t->name, t == &s.AttributeTable ? "FRAME" : "SET");
    t->count = scanner::EntryCount - 1;
    for (scanner::AttributeEntry& e : t->entries) {
      fill(e.name, sizeof e.name, "NEXT");
      fill(e.value, sizeof e.value, "!other.ide!STRAY");
    }
  }
  fill(s.TagNameBuffer, sizeof s.TagNameBuffer, "STRAY");
  fill(s.EndTagBuffer, sizeof s.EndTagBuffer, "FRAME");
  fill(s.NameBuffer, sizeof s.NameBuffer, "STRAY");
  fill(s.InstructionNameBuffer, sizeof s.InstructionNameBuffer, "SET");
  fill(s.ValueBuffer, sizeof s.ValueBuffer, "STRAY");
  s.AttributeEntriesUsed = scanner::EntryCount - 1;
}

// The load every lookup in another document makes (and the reload of the
// document being verified after it).
int LoadForCheck(char* name) {
  const int loaded = frameindex::LoadIdeFile(name);
  if (harness->scramble) Scramble();
  return loaded;
}

void HearVerdict(const checks::Verdict& v) {
  harness->verdicts += v.document + "|" + std::to_string(v.offset) + "|" +
                       checks::EntryKindWord(v.kind) + "|" + v.value + "|" + v.tag + "|" +
                       v.attribute + "|" + v.frameLabel + "\n";
}

void SetUpHarness() {
  harness = new Harness;
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zuva-scanner-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  harness->dir = pattern;
  harness->home = win::CurrentDirectory();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(harness->dir, ec);
  });
  // The product kit's messages.err, so that warnings are looked up as in
  // a real run; no drive reaches the user's files.
  WriteBytes(harness->dir + "/win.ini",
             "[Drives]\nZ=" ZUVA_SOURCE_DIR "/product\n\n[ZUVA]\nApplDir=Z:\n");
  setenv("WININI", (harness->dir + "/win.ini").c_str(), 1);
  win::ReloadDriveMap();
  harness->document = harness->dir + "/doc.ide";
  WriteBytes(harness->dir + "/other.ide", kOtherDocument);
  win::SetFrontEnd(&harness->frontEnd);
  win::SetExitHook(win::ThrowingExitHook);
}

// The walk ended inside the text it walks, or on no text once the
// document could not be brought back.
void CheckWalkEnded(int frame) {
  const char* at = scanner::scan.ScanPosition;
  if (checks::ReloadFailed()) {
    if (at == nullptr || *at != '\0') Fail("a walk without its text stands on some text");
    return;
  }
  const char* text = frameindex::document.DocumentText;
  if (text == nullptr || at < text || at > text + frameindex::document.DocumentLength)
    Fail("the walk of frame " + std::to_string(frame) + " ended outside its text");
}

// Everything a walk leaves for the user to see.
struct Seen {
  std::string report;
  std::string verdicts;
  std::string boxes;
};

// Loads the document and walks it as a verification run does. The index
// files of an earlier walk are removed first, so that each walk builds
// them, and the frame index starts without a block to recycle.
Seen Walk(bool all, bool scramble) {
  // A load makes its document's directory current.
  if (::chdir(harness->dir.c_str()) != 0) std::abort();
  for (const char* name : {"/doc.FRM", "/other.FRM", "/report.lnk"})
    ::unlink((harness->dir + name).c_str());
  win::FlushNameCache();
  frameindex::ResetState();
  if (!frameindex::InitFrameIndex()) Fail("no frame index block");
  scanner::ResetState();
  checks::ResetState();
  checks::SetVerdictSink(HearVerdict);
  checks::referenceHooks.LoadIdeFile = LoadForCheck;
  harness->scramble = scramble;
  harness->verdicts.clear();
  harness->frontEnd.boxes.clear();

  checks::report.ReportAllMessages = all;
  checks::report.CurrentIdeFile = harness->document;
  const std::string reportName = harness->dir + "/report.lnk";
  try {
    if (frameindex::LoadIdeFile(checks::report.CurrentIdeFile.data())) {
      checks::report.ReportFile =
          win::OpenFile(reportName.c_str(), win::OF_CREATE | win::OF_READWRITE);
      const int frames = frameindex::frameIndex.FrameCount;
      for (int n = 1; n <= frames && !checks::ReloadFailed(); ++n)
        if (checks::VerifyFrame(n) == checks::FrameStep::Walked) CheckWalkEnded(n);
    }
  } catch (const win::ProgramExit&) {
  }
  if (checks::report.ReportFile != win::HFILE_ERROR) win::_lclose(checks::report.ReportFile);
  checks::report.ReportFile = win::HFILE_ERROR;
  return {ReadBytes(reportName), harness->verdicts, harness->frontEnd.boxes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (harness == nullptr) SetUpHarness();
  if (size > kMaxInput) return -1;
  if (::chdir(harness->dir.c_str()) != 0) std::abort();
  WriteBytes(harness->document, std::string_view(reinterpret_cast<const char*>(data), size));
  const bool all = (size & 1) != 0;
  const Seen plain = Walk(all, false);
  const Seen scrambled = Walk(all, true);
  if (plain.report != scrambled.report)
    Fail("the report depends on what a load in the middle of the walk left in the scanner");
  if (plain.verdicts != scrambled.verdicts)
    Fail("the verdicts depend on what a load in the middle of the walk left in the scanner");
  if (plain.boxes != scrambled.boxes)
    Fail("the boxes depend on what a load in the middle of the walk left in the scanner");
  if (::chdir(harness->home.c_str()) != 0) std::abort();
  return 0;
}
