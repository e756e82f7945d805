// Walks arbitrary text with the scanner as the link checks and the frame
// index do. Every message box is answered at once and the end of the
// program is caught, so the only failures left are crashes, hangs and
// reads outside the text. The text is copied into a block of exactly its
// size plus the NUL, so the sanitizer sees any read beyond it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/dialog.h"
#include "platform/process.h"
#include "verifier/scanner/scanner.h"

namespace {

class SilentFrontEnd : public win::FrontEnd {
 public:
  void RunDialog(win::HWND dialog) override { win::EndDialog(dialog, -2); }
  int ShowMessageBox(win::HWND, const std::string&, const std::string&, win::UINT type) override {
    return win::DefaultBoxAnswer(type, false);
  }
  win::BOOL ChooseFile(win::OPENFILENAME*) override { return win::FALSE; }
};

void Install() {
  static SilentFrontEnd front;
  // No drive is mapped, so every warning takes the "Unable to open" path
  // without touching the user's files.
  setenv("WININI", "/dev/null", 1);
  win::SetFrontEnd(&front);
  win::SetExitHook(win::ThrowingExitHook);
}

// The frame walk: each item by its kind, a SET instruction's MARKUPST
// changing the opener for the rest of the text.
void WalkMarkup(const char* text) {
  scanner::scan.ScanPosition = text;
  while (scanner::FindMarkup(scanner::scan.ScanPosition) != nullptr) {
    const char* at = scanner::scan.ScanPosition;
    switch (scanner::scan.FoundMarkupKind) {
      case scanner::MarkupDeclaration: scanner::SkipDeclaration(at); break;
      case scanner::MarkupEndTag: scanner::ReadEndTag(at); break;
      case scanner::MarkupStartTag: {
        const scanner::Table* t = scanner::ReadStartTag(at);
        (void)scanner::FindAttribute("LABEL", t);
        break;
      }
      case scanner::MarkupInstruction: {
        const scanner::Table* t = scanner::ReadInstruction(at);
        const char* opener = scanner::FindAttribute("MARKUPST", t);
        if (std::strcmp(t->name, "SET") == 0 && opener != nullptr && opener[0] != '\0')
          scanner::scan.MarkupStartChar = opener[0];
        break;
      }
      case scanner::MarkupNone: return;  // FindMarkup never reports it
    }
  }
}

// The frame index's search for FRAME tags and their labels.
void WalkFrames(const char* text) {
  const char* from = text;
  while (const scanner::Table* t = scanner::FindStartTag(from, "FRAME")) {
    (void)scanner::FindAttribute("LABEL", t);
    from = scanner::scan.ScanPosition;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = (Install(), true);
  (void)installed;
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size > 0) std::memcpy(text.get(), data, size);
  text[size] = '\0';

  scanner::scan = scanner::ScannerState{};
  try {
    WalkMarkup(text.get());
  } catch (const win::ProgramExit&) {
  }
  scanner::scan = scanner::ScannerState{};
  try {
    WalkFrames(text.get());
  } catch (const win::ProgramExit&) {
  }
  return 0;
}
