// The lines of every report entry and the frame header rule. Each line is
// formatted on its own and reaches the report in one ReportWrite: nothing
// is held back between lines, so a report cut short by a crash or a full
// disk still ends on a whole line.
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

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

// Appends the pieces as one line.
void WriteLine(std::initializer_list<std::string_view> pieces) {
  std::string line;
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  line.reserve(size);
  for (std::string_view piece : pieces) line.append(piece);
  WriteReportLine(line);
}

const scanner::AttributeEntry* EntryAt(const scanner::Table* table, int index) {
  if (table == nullptr || index < 0 || index >= scanner::EntryCount) return nullptr;
  return &table->entries[index];
}

// The TAG and ATTRIBUTE lines that the tag and instruction entries share.
void WriteTableHead(const scanner::Table* table, const scanner::AttributeEntry& entry) {
  WriteFrameHeader();
  WriteLine({kTagLine, table->name, "'\r\n"});
  WriteLine({kAttributeLine, entry.name, "'\r\n"});
}

// The label field is a fixed array; a label that fills it is still shown
// whole and nothing past the field is read.
std::string_view FrameLabel() {
  return {report.CurrentFrameLabel,
          strnlen(report.CurrentFrameLabel, sizeof report.CurrentFrameLabel)};
}

}  // namespace

void WriteReportLine(std::string_view line) {
  errno = 0;
  if (app::ReportWrite(report.ReportFile, line.data(), static_cast<win::DWORD>(line.size())) ==
          line.size() ||
      report.ReportWriteError != 0)
    return;
  report.ReportWriteError = errno != 0 ? errno : EIO;
}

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

void WriteFrameHeader() {
  if (report.FrameHeaderWritten) return;
  report.FrameHeaderWritten = true;
  WriteLine({"\r\n", kHeaderOpen, FrameLabel(), kHeaderClose});
}

void ReportTagEntry(const scanner::Table* table, int index, EntryKind kind) {
  const scanner::AttributeEntry* entry = EntryAt(table, index);
  if (entry == nullptr) return;
  WriteTableHead(table, *entry);
  // Only this writer's NOT FOUND line has two blanks after the colon.
  if (report.EntryNotFound)
    WriteLine({"MESSAGE :  ", EntryKindWord(kind), " '", entry->value, "' NOT FOUND\r\n"});
  else
    WriteLine({"MESSAGE : ", EntryKindWord(kind), " '", entry->value, "' FOUND\r\n"});
}

void ReportInstructionEntry(const scanner::Table* table, int index, EntryKind kind) {
  const scanner::AttributeEntry* entry = EntryAt(table, index);
  if (entry == nullptr) return;
  WriteTableHead(table, *entry);
  WriteLine({"MESSAGE : ", EntryKindWord(kind), " '", entry->value,
             report.EntryNotFound ? "' NOT FOUND\r\n" : "' FOUND\r\n"});
}

void ReportNoteEntry(const char* tagName, const char* attributeName, const char* message,
                     const char* note) {
  WriteFrameHeader();
  WriteLine({kTagLine, tagName, "'\r\n"});
  WriteLine({kAttributeLine, attributeName, "'\r\n"});
  WriteLine({"MESSAGE : ", message, report.EntryNotFound ? "  NOT FOUND\r\n" : " FOUND\r\n"});
  WriteLine({kNoteLine, note, "  \r\n"});
}

void ReportHotspotEntry(const char* hotspotText) {
  // The hotspot entry has a header of its own, without the leading empty
  // line of the other writers' header.
  if (!report.FrameHeaderWritten) {
    report.FrameHeaderWritten = true;
    WriteLine({kHeaderOpen, FrameLabel(), kHeaderClose});
  }
  WriteLine({kHotspotTagLine});
  WriteLine(
      {"MESSAGE: frame '", hotspotText, report.EntryNotFound ? "' NOT FOUND\r\n" : "' FOUND\r\n"});
}

}  // namespace checks
