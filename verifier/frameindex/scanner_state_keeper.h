// The scanner state of a frame walk kept across the index work done in the
// middle of it.
#pragma once
#include "verifier/scanner/scanner.h"

namespace frameindex {

// A document's index may be built, or checked against its text, in the
// middle of another document's frame walk (a reference into it), with the
// same scanner. The walk's tables, opener and buffers must survive, and the
// index work must read with '<' whatever a SET instruction made the walk's
// opener. Only the cursor is the index work's to leave where it ends.
class ScannerStateKeeper {
 public:
  // The walk's last tag lies in the walk's text, which the index work does
  // not read (and a load may have freed): a warning of the index work must
  // not look back to it.
  ScannerStateKeeper() : saved_(scanner::scan) {
    scanner::scan.MarkupStartChar = '<';
    scanner::scan.LastTagStart = nullptr;
  }
  ~ScannerStateKeeper() {
    const char* position = scanner::scan.ScanPosition;
    scanner::scan = saved_;
    scanner::scan.ScanPosition = position;
  }
  ScannerStateKeeper(const ScannerStateKeeper&) = delete;
  ScannerStateKeeper& operator=(const ScannerStateKeeper&) = delete;

 private:
  scanner::ScannerState saved_;
};

}  // namespace frameindex
