// The skim of a text for its FRAME records, against the scanner's own
// search on arbitrary bytes. The first byte chooses a piece size and a
// limit; the rest is the text (ending at its first NUL), in a block of its
// size and a NUL so that the sanitizer sees any read beyond it.
//
// The skim must read through exactly the texts the scanner reads without a
// box, with the scanner's records and cursor; the skim in pieces must give
// what the one pass gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/process.h"
#include "verifier/frameindex/frame_skim.h"
#include "verifier/frameindex/frame_skim_reference.h"

namespace {

class SilentFrontEnd : public win::FrontEnd {
 public:
  void RunDialog(win::HWND dialog) override { dialog->ended = true; }
  int ShowMessageBox(win::HWND, const std::string&, const std::string&, win::UINT type) override {
    return win::DefaultBoxAnswer(type, false);
  }
  win::BOOL ChooseFile(win::OPENFILENAME*) override { return win::FALSE; }
};

[[noreturn]] void Fail(const char* what, std::size_t piece) {
  std::fprintf(stderr, "frame_skim_fuzz: %s (piece size %zu)\n", what, piece);
  std::abort();
}

bool Same(const frameindex::SkimmedFrames& a, const frameindex::SkimmedFrames& b) {
  if (a.plain != b.plain) return false;
  return !a.plain || (a.end == b.end && frameindex::reference::SameRecords(a.records, b.records));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentFrontEnd frontEnd;
  static const bool installed = [] {
    win::SetFrontEnd(&frontEnd);
    win::SetExitHook(&win::ThrowingExitHook);
    return true;
  }();
  (void)installed;
  if (size == 0) return 0;
  const std::size_t piece = 1 + (data[0] & 0x3F);
  const int limit = (data[0] & 0x40) != 0 ? 1 + (data[0] >> 7) * 2 : frameindex::CapacityLimit;
  const std::size_t length = size - 1;
  std::unique_ptr<char[]> text(new char[length + 1]);
  if (length > 0) std::memcpy(text.get(), data + 1, length);
  text[length] = '\0';

  const frameindex::reference::Searched searched = frameindex::reference::Search(text.get(), limit);
  const frameindex::SkimmedFrames skim = frameindex::SkimFrames(text.get(), limit);
  if (skim.plain == searched.boxed) Fail(skim.plain ? "read through a boxed text" : "refused a plain text", 0);
  if (skim.plain) {
    if (!frameindex::reference::SameRecords(skim.records, searched.records))
      Fail("records differ", 0);
    if (skim.end != searched.end) Fail("cursor differs", 0);
  }
  const frameindex::SkimmedFrames pieces =
      frameindex::SkimFramesInPieces(text.get(), length, limit, piece, false);
  if (!Same(pieces, skim)) Fail("pieces differ from one pass", piece);
  return 0;
}
