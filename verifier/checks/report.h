// Report entries: the exact lines of every verdict, the frame header rule
// and the run's two error counters.
#pragma once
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
  // Every verdict given, FOUND or NOT FOUND, since the program started:
  // a run's references are the difference across it.
  unsigned long ReferencesChecked = 0;
  // The document being verified, as LoadIdeFile normalised it; the name by
  // which it is reloaded after a lookup in another document.
  std::string CurrentIdeFile;
};
extern ReportState report;

// Appends one line to the report in one ReportWrite. A failed write is
// kept in ReportWriteError for the run to tell; the run goes on.
void WriteReportLine(std::string_view line);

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
