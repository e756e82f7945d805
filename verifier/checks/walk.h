// Where a walk over the markup stands: shared by the document header walk,
// the frame walk and the checks they call, so that a verdict can say where
// in the document it was made.
#pragma once
#include <cstdint>
#include <functional>

#include "verifier/checks/report.h"
#include "verifier/scanner/scanner.h"

namespace checks {

// One instance; the run and the tests reset it.
struct WalkState {
  // Offset in the document being verified of the opener of the markup
  // item being checked (for picture link files: of the GRAPHIC or DISPLAY
  // that named the first one). An offset survives reloads of the text.
  std::uint32_t MarkupOffset = 0;
  // A reload of the document being verified failed: no text to go on in.
  bool ReloadFailed = false;
  VerdictSink sink;
  std::function<void(const Verdict&, bool found)> observer;  // SetVerdictObserver
};
extern WalkState walk;

// Offset of place in the current document's text (0 for a place outside it).
std::uint32_t TextOffset(const char* place);

// The next markup item from ScanPosition, its offset noted in
// walk.MarkupOffset; nullptr at the end of the text, without a text, or
// once a reload has failed.
const char* NextMarkup();
// Whether the item noted by NextMarkup has been passed over; a walk that
// stands still (or has lost its text) ends rather than loop.
bool Advanced();
// A table's filled entries, as the scanner counts them (never below 0 or
// above the table's size).
inline int AttributeCount(const scanner::Table* table) {
  if (table == nullptr || table->count < 0) return 0;
  return table->count < scanner::EntryCount ? table->count : scanner::EntryCount;
}

}  // namespace checks
