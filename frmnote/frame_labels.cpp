#include "frmnote/frame_labels.h"

#include <cstring>
#include <new>
#include <string>

#include "frmnote/system_calls.h"

namespace frmnote {
namespace {

constexpr char kFrameOpen[] = "<FRAME";
constexpr char kLabelName[] = "LABEL";
constexpr std::size_t kLabelNameLength = sizeof kLabelName - 1;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The byte under the cursor, reading on into the next line when the cursor
// has run off the end of this one; EOF when the file has ended.
int Current(LineReader& reader) {
  while (reader.cursor >= reader.length) {
    if (!ReadLine(reader)) return EOF;
  }
  return static_cast<unsigned char>(reader.text[reader.cursor]);
}

// Reads an attribute name from the cursor: everything up to the next `=`,
// blanks left out, over as many lines as it takes. Names are never kept,
// only told apart from `label`, so any length is fine. Returns false when a
// `>` or the end of the file comes first; on true the cursor is on the `=`.
bool ReadAttributeName(LineReader& reader, bool& isLabel) {
  std::size_t length = 0;
  bool matches = true;
  for (;;) {
    int c = Current(reader);
    if (c == EOF || c == '>') return false;
    if (c == '=') break;
    if (!IsBlank(c)) {
      if (length < kLabelNameLength && UpperAscii(c) != kLabelName[length]) matches = false;
      ++length;
    }
    ++reader.cursor;
  }
  isLabel = matches && length == kLabelNameLength;
  return true;
}

// Reads a quoted value from the cursor: passes over everything up to the
// first `"` or apostrophe, then takes every byte up to the same quote again,
// line ends included, appending them to *value when value is not null.
// Returns false when the file ends first; on true the cursor is on the
// closing quote and `quote` is the quote character.
bool ReadQuotedValue(LineReader& reader, char& quote, std::string* value) {
  for (;;) {
    int c = Current(reader);
    if (c == EOF) return false;
    ++reader.cursor;
    if (c == '"' || c == '\'') {
      quote = static_cast<char>(c);
      break;
    }
  }
  for (;;) {
    if (Current(reader) == EOF) return false;
    const char* start = reader.text + reader.cursor;
    std::size_t rest = reader.length - reader.cursor;
    const void* closing = std::memchr(start, quote, rest);
    std::size_t taken = closing ? static_cast<const char*>(closing) - start : rest;
    if (value) value->append(start, taken);
    reader.cursor += taken;
    if (closing) return true;
  }
}

// Copies a label into memory of its own. Returns false when there is none;
// an empty label needs none.
bool KeepLabel(const std::string& value, FrameRecord& record) {
  record.labelLength = value.size();
  if (value.empty()) return true;
  char* memory = static_cast<char*>(gSystem.allocate(value.size()));
  if (memory == nullptr) return false;
  std::memcpy(memory, value.data(), value.size());
  record.label.reset(memory);
  return true;
}

LabelScan ReadFrameRecord(LineReader& reader, std::string& value, FrameRecord& record) {
  const LabelScan tagProblem = LabelScan::TagProblem;
  for (;;) {
    bool isLabel = false;
    if (!ReadAttributeName(reader, isLabel)) return tagProblem;
    if (isLabel) break;
    char quote;
    if (!ReadQuotedValue(reader, quote, nullptr)) return tagProblem;
    ++reader.cursor;  // over the closing quote
  }
  value.clear();
  if (!ReadQuotedValue(reader, record.quote, &value)) return tagProblem;
  if (!KeepLabel(value, record)) return LabelScan::OutOfMemory;
  return LabelScan::Done;
}

}  // namespace

LabelScan FindFrameLabels(LineReader& reader, FrameTable& table) {
  try {
    table.records.reserve(kFrameTableSize);
    std::string value;  // the label being read, reused from tag to tag
    while (ReadLine(reader)) {
      std::size_t at = FindUpperCase(reader.text, reader.length, kFrameOpen);
      if (at == npos) continue;
      if (table.records.size() == kFrameTableSize) return LabelScan::TooManyFrames;
      FrameRecord record;
      record.startLine = reader.lineNumber;
      reader.cursor = at + sizeof kFrameOpen - 1;
      LabelScan status = ReadFrameRecord(reader, value, record);
      if (reader.readFailed) return LabelScan::ReadFailed;
      if (status != LabelScan::Done) return status;
      table.records.push_back(std::move(record));
      // The rest of the line is not searched: the next search starts on the
      // line after the one that holds the label's closing quote.
    }
  } catch (const std::bad_alloc&) {
    return LabelScan::OutOfMemory;
  }
  return reader.readFailed ? LabelScan::ReadFailed : LabelScan::Done;
}

}  // namespace frmnote
