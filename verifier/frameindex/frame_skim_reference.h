// What the skim must agree with: the scanner's own search for FRAME tags,
// as the index build ran it before the skim, with the boxes it raised.
// Shared by the skim's tests and its fuzz harness; the caller installs a
// front end that answers boxes and the exit hook that throws.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/process.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/scanner_state_keeper.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace frameindex::reference {

struct Searched {
  bool boxed = false;   // a warning or box was shown, or the program ended
  bool ended = false;   // the program ended
  std::vector<FrameIndexRecord> records;
  std::size_t end = 0;  // where the cursor was left
};

// The scanner's search over text, stopped after limit records.
inline Searched Search(const char* text, int limit) {
  Searched out;
  const unsigned long boxes = scanner::MarkupBoxesShown();
  {
    ScannerStateKeeper keeper;
    scanner::scan.ScanPosition = text;
    try {
      while (const scanner::Table* tag =
                 scanner::FindStartTag(scanner::scan.ScanPosition, "FRAME")) {
        FrameIndexRecord record;
        std::memset(&record, 0, sizeof record);
        record.offset = static_cast<std::int32_t>(scanner::scan.LastTagStart - text);
        record.number = static_cast<std::int16_t>(out.records.size());
        if (const char* label = scanner::FindAttribute("LABEL", tag)) {
          for (int i = 0; i < LabelLimit && label[i] != '\0'; ++i) {
            const char c = label[i];
            record.label[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
          }
        }
        out.records.push_back(record);
        if (static_cast<int>(out.records.size()) == limit) break;
      }
    } catch (const win::ProgramExit&) {
      out.ended = true;
    }
    out.end = static_cast<std::size_t>(scanner::scan.ScanPosition - text);
  }
  out.boxed = out.ended || scanner::MarkupBoxesShown() != boxes;
  return out;
}

inline bool SameRecords(const std::vector<FrameIndexRecord>& a,
                        const std::vector<FrameIndexRecord>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace frameindex::reference
