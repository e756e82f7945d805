// The lines of every report entry and the frame header rule. Each entry is
// formatted whole and handed on at once; entries are gathered into pieces
// that hold only whole entries, so a report cut short by a crash or a
// full disk still ends on a whole entry, and what is gathered is written
// before anyone could look at the report.
#include <cerrno>
#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "verifier/support/support.h"
#include "verifier/checks/report.h"

namespace checks {

ReportState report;

namespace {

// The fixed parts of the lines. The spacing differs between the writers
// and is part of the format that readers of old reports compare against.
constexpr std::string_view kTagLine = "\r\nTAG           :  '";                  // 11 blanks
constexpr std::string_view kHotspotTagLine = "\r\nTAG          :  HOTSPOT\r\n";  // 10
constexpr std::string_view kAttributeLine = "ATTRIBUTE:  '";
constexpr std::string_view kNoteLine = "NOTE         : ";  // 9 blanks
constexpr std::string_view kHeaderOpen = "*******  FRAME TO VERIFY:  '";
constexpr std::string_view kHeaderClose = "'  *******\r\n";

// What is gathered for the report, and the report it is for.
struct GatheredReport {
  std::string bytes;
  win::HFILE file = win::HFILE_ERROR;
};
GatheredReport gathered;

// A report written over an earlier one's bytes (StartReportOver): of the
// `kept` old bytes, the first `same` are what this run has written so far.
struct ReportOver {
  win::HFILE file = win::HFILE_ERROR;
  long long kept = 0;
  long long same = 0;
};
ReportOver over;

// The old bytes read back to compare; kept, so that its room is had once.
std::string oldBytes;

// The entry being formatted; kept, so that its room is had once.
std::string entryText;

std::string& StartEntry() {
  entryText.clear();
  return entryText;
}

// Appends the pieces to the entry as one line.
void Line(std::string& entry, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) entry.append(piece);
}

void KeepWriteError() {
  if (report.ReportWriteError == 0) report.ReportWriteError = errno != 0 ? errno : EIO;
}

// Whether bytes are what the earlier report holds where they would go.
bool RepeatsOldBytes(std::string_view bytes) {
  if (over.same + static_cast<long long>(bytes.size()) > over.kept) return false;
  for (std::size_t at = 0; at < bytes.size(); at += ReportPiece) {
    const std::size_t n = std::min(ReportPiece, bytes.size() - at);
    oldBytes.resize(n);
    if (win::ReadAt(over.file, oldBytes.data(), static_cast<win::DWORD>(n),
                    over.same + static_cast<long long>(at)) != static_cast<long>(n) ||
        std::memcmp(oldBytes.data(), bytes.data() + at, n) != 0)
      return false;
  }
  return true;
}

// Leaves the file showing what the run has written and nothing more, with
// the file position behind it, for the writes to go on from there.
void SettleReportOver() {
  if (over.file == win::HFILE_ERROR) return;
  const ReportOver settled = over;
  over = ReportOver{};
  errno = 0;
  if (settled.same == settled.kept) {
    // The bytes are right either way: a touch that fails costs the report
    // only its time.
    win::TouchFile(settled.file);
  } else if (win::CutFile(settled.file, settled.same) != 0) {
    KeepWriteError();
    return;
  }
  const auto at = static_cast<long>(settled.same);
  if (at > 0 && win::_llseek(settled.file, at, win::FILE_BEGIN) != at) KeepWriteError();
}

// One ReportWrite; the run's first failure is kept. Over an earlier
// report, bytes it already holds in their place are not written again.
void WritePiece(win::HFILE file, std::string_view bytes) {
  if (file == over.file) {
    if (RepeatsOldBytes(bytes)) {
      over.same += static_cast<long long>(bytes.size());
      return;
    }
    SettleReportOver();
  }
  errno = 0;
  if (app::ReportWrite(file, bytes.data(), static_cast<win::DWORD>(bytes.size())) ==
          bytes.size() ||
      report.ReportWriteError != 0)
    return;
  report.ReportWriteError = errno != 0 ? errno : EIO;
}

const scanner::AttributeEntry* EntryAt(const scanner::Table* table, int index) {
  if (table == nullptr || index < 0 || index >= scanner::EntryCount) return nullptr;
  return &table->entries[index];
}

// The frame header when it is due, as the entry writers write it.
void FrameHeaderInto(std::string& text);

// The TAG and ATTRIBUTE lines that the tag and instruction entries share,
// behind the frame header when it is due.
void TableHead(std::string& text, const scanner::Table* table,
               const scanner::AttributeEntry& entry) {
  FrameHeaderInto(text);
  Line(text, {kTagLine, table->name, "'\r\n"});
  Line(text, {kAttributeLine, entry.name, "'\r\n"});
}

// The label field is a fixed array; a label that fills it is still shown
// whole and nothing past the field is read.
std::string_view FrameLabel() {
  return {report.CurrentFrameLabel,
          strnlen(report.CurrentFrameLabel, sizeof report.CurrentFrameLabel)};
}

}  // namespace

namespace {

void WriteGathered() {
  if (gathered.bytes.empty()) return;
  WritePiece(gathered.file, gathered.bytes);
  gathered.bytes.clear();
}

}  // namespace

void FlushReport() {
  win::ReleaseHeldWrites(gathered.file);
  WriteGathered();
  SettleReportOver();
}

void StartReportOver(win::HFILE file, long long kept) {
  FlushReport();
  if (kept <= 0) return;
  over = ReportOver{file, kept, 0};
  // Held from the start, so that the file is settled before anything
  // could see it even when nothing was gathered yet.
  gathered.file = file;
  win::HoldWrites(file, FlushReport);
}

void DropGatheredReport() {
  win::ReleaseHeldWrites(gathered.file);
  gathered.bytes.clear();
  gathered.file = win::HFILE_ERROR;
  over = ReportOver{};
}

void WriteReportEntry(std::string_view entry) {
  if (report.ReportInMemory != nullptr) {
    report.ReportInMemory->append(entry);
    return;
  }
  // A full piece is not a moment anyone could look: the report written
  // over an earlier one is settled only when one is.
  if (!gathered.bytes.empty() && gathered.file != report.ReportFile)
    FlushReport();
  else if (gathered.bytes.size() + entry.size() > ReportPiece)
    WriteGathered();
  if (entry.size() > ReportPiece) {
    WritePiece(report.ReportFile, entry);
    return;
  }
  if (entry.empty()) return;
  if (gathered.bytes.empty()) {
    gathered.file = report.ReportFile;
    gathered.bytes.reserve(ReportPiece);
    win::HoldWrites(gathered.file, FlushReport);
  }
  gathered.bytes.append(entry);
}

void WriteReportLine(std::string_view line) { WriteReportEntry(line); }

const char* EntryKindWord(EntryKind kind) {
  switch (kind) {
    case EntryKind::File:
      return "FILE";
    case EntryKind::Frame:
      return "FRAME";
    case EntryKind::Program:
      return "PROGRAM";
  }
  return "FILE";
}

namespace {

void FrameHeaderInto(std::string& text) {
  if (report.FrameHeaderWritten) return;
  report.FrameHeaderWritten = true;
  Line(text, {"\r\n", kHeaderOpen, FrameLabel(), kHeaderClose});
}

}  // namespace

void WriteFrameHeader() {
  std::string& text = StartEntry();
  FrameHeaderInto(text);
  WriteReportEntry(text);
}

void ReportTagEntry(const scanner::Table* table, int index, EntryKind kind) {
  const scanner::AttributeEntry* entry = EntryAt(table, index);
  if (entry == nullptr) return;
  std::string& text = StartEntry();
  TableHead(text, table, *entry);
  // Only this writer's NOT FOUND line has two blanks after the colon.
  if (report.EntryNotFound)
    Line(text, {"MESSAGE :  ", EntryKindWord(kind), " '", entry->value, "' NOT FOUND\r\n"});
  else
    Line(text, {"MESSAGE : ", EntryKindWord(kind), " '", entry->value, "' FOUND\r\n"});
  WriteReportEntry(text);
}

void ReportInstructionEntry(const scanner::Table* table, int index, EntryKind kind) {
  const scanner::AttributeEntry* entry = EntryAt(table, index);
  if (entry == nullptr) return;
  std::string& text = StartEntry();
  TableHead(text, table, *entry);
  Line(text, {"MESSAGE : ", EntryKindWord(kind), " '", entry->value,
              report.EntryNotFound ? "' NOT FOUND\r\n" : "' FOUND\r\n"});
  WriteReportEntry(text);
}

void ReportNoteEntry(const char* tagName, const char* attributeName, const char* message,
                     const char* note) {
  std::string& text = StartEntry();
  FrameHeaderInto(text);
  Line(text, {kTagLine, tagName, "'\r\n"});
  Line(text, {kAttributeLine, attributeName, "'\r\n"});
  Line(text, {"MESSAGE : ", message, report.EntryNotFound ? "  NOT FOUND\r\n" : " FOUND\r\n"});
  Line(text, {kNoteLine, note, "  \r\n"});
  WriteReportEntry(text);
}

void ReportHotspotEntry(const char* hotspotText) {
  std::string& text = StartEntry();
  // The hotspot entry has a header of its own, without the leading empty
  // line of the other writers' header.
  if (!report.FrameHeaderWritten) {
    report.FrameHeaderWritten = true;
    Line(text, {kHeaderOpen, FrameLabel(), kHeaderClose});
  }
  Line(text, {kHotspotTagLine});
  Line(text,
       {"MESSAGE: frame '", hotspotText, report.EntryNotFound ? "' NOT FOUND\r\n" : "' FOUND\r\n"});
  WriteReportEntry(text);
}

}  // namespace checks
