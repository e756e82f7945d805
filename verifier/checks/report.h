// Report entries: the exact lines of every verdict, the frame header rule
// and the run's two error counters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "verifier/scanner/scanner.h"

namespace checks {

enum class EntryKind { File, Frame, Program };
const char* EntryKindWord(EntryKind kind);  // "FILE", "FRAME", "PROGRAM"

struct ReportState {
  win::HFILE ReportFile = win::HFILE_ERROR;
  bool ReportAllMessages = false;
  bool EntryNotFound = false;
  bool FrameHeaderWritten = false;
  char CurrentFrameLabel[66] = "";
  // Counted in 32 bits: a count that wrapped would show a wrong figure and
  // could let a report full of errors be deleted as holding none.
  std::uint32_t FrameErrorCount = 0;
  std::uint32_t FileErrorCount = 0;
  // The first write to the report that failed in this run (errno), or 0.
  int ReportWriteError = 0;
  // When set, report lines are appended here and ReportFile is not written
  // (the language server, which writes no report).
  std::string* ReportInMemory = nullptr;
  // Every verdict given, FOUND or NOT FOUND, since the program started:
  // a run's references are the difference across it.
  unsigned long ReferencesChecked = 0;
  // The document being verified, as LoadIdeFile normalised it; the name by
  // which it is reloaded after a lookup in another document.
  std::string CurrentIdeFile;
};
extern ReportState report;

// Appends one line to the report as an entry of its own. A failed write
// is kept in ReportWriteError for the run to tell; the run goes on.
void WriteReportLine(std::string_view line);
// Appends a whole entry (its lines, in order). Entries are gathered into
// pieces of at most ReportPiece bytes, a piece never splitting an entry:
// a piece is written with one ReportWrite when the next entry would not
// fit, and whatever is gathered is written before anything could see the
// report (a message box, the report closed or opened again, the program's
// exit; see win::HoldWrites) and by FlushReport. An entry larger than a
// piece is written at once, in pieces of its own.
void WriteReportEntry(std::string_view entry);
// Writes what is gathered. A failed write is kept in ReportWriteError.
void FlushReport();
// The report is open on a file that still holds the `kept` bytes of an
// earlier one (win::OpenToRewrite). The run writes it from empty all the
// same, but bytes that repeat the old ones at their place are not written
// again: whenever gathered bytes are written before anyone could look (see
// WriteReportEntry), and when the report is closed, the file is cut to
// what the run has written, or, when that is the old bytes exactly,
// re-timed as the writes would have left it. A report verified again
// mostly comes out as it was, and emptying and refilling a file costs the
// file system far more than reading it back.
void StartReportOver(win::HFILE file, long long kept);
// Forgets what is gathered without writing it (tests and ResetState).
void DropGatheredReport();
constexpr std::size_t ReportPiece = 32768;

void WriteFrameHeader();
void ReportTagEntry(const scanner::Table* table, int index, EntryKind kind);
void ReportInstructionEntry(const scanner::Table* table, int index, EntryKind kind);
void ReportNoteEntry(const char* tagName, const char* attributeName, const char* message,
                     const char* note);
void ReportHotspotEntry(const char* hotspotText);

// Where a NOT FOUND verdict was made, for compiler-style lines: the
// document being verified (its name as normalised) and the byte offset of
// the tag or instruction that gave it (for picture link files, the GRAPHIC
// or DISPLAY that named the file).
struct Verdict {
  std::string document;
  std::uint32_t offset = 0;
  EntryKind kind = EntryKind::File;
  std::string value;
  std::string tag;
  std::string attribute;
  std::string frameLabel;
  std::string pictureLink;  // the picture link file it came through, if any
};
using VerdictSink = std::function<void(const Verdict&)>;
void SetVerdictSink(VerdictSink sink);

}  // namespace checks
