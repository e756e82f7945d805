#include "frmnote/annotate_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace frmnote {
namespace {

constexpr char kMessageStart[] = "SGMLS:";
constexpr char kLineMark[] = ", LINE";
constexpr std::size_t kDigitsBehindLineMark = 7;  // ", LINE" and one more character

// The stream's error flag counts too: a failed write that stdio made while
// flushing its buffer need not shorten the count fwrite returns.
bool Write(std::FILE* out, const char* data, std::size_t size) {
  return size == 0 || (std::fwrite(data, 1, size, out) == size && !std::ferror(out));
}

bool Write(std::FILE* out, const char* text) { return Write(out, text, std::strlen(text)); }

}  // namespace

std::int64_t ReadErrorLine(const char* text, std::size_t length, std::size_t lineAt) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t line = 0;
  for (std::size_t i = lineAt + kDigitsBehindLineMark; i < length; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') break;
    int digit = c - '0';
    line = line > (kMax - digit) / 10 ? kMax : line * 10 + digit;
  }
  return line;
}

std::size_t FindFrameForLine(const FrameTable& table, std::int64_t line) {
  // The records stand in the order of their lines, each on a later line
  // than the one before, so the first one behind `line` is found by halving.
  const auto behind = std::upper_bound(
      table.records.begin(), table.records.end(), line,
      [](std::int64_t wanted, const FrameRecord& record) { return wanted < record.startLine; });
  return behind == table.records.begin() ? 0 : static_cast<std::size_t>(behind - table.records.begin()) - 1;
}

bool WriteLabelLine(std::FILE* out, const FrameRecord& record) {
  char number[24];
  auto end = std::to_chars(number, number + sizeof number, record.startLine).ptr;
  return Write(out, "       ZUVA FRAME LABEL: ") && Write(out, &record.quote, 1) &&
         Write(out, record.label.get(), record.labelLength) && Write(out, &record.quote, 1) &&
         Write(out, " (frame starts on line ") && Write(out, number, end - number) &&
         Write(out, ")\n\n");
}

Annotation AnnotateReport(LineReader& report, std::FILE* out, const FrameTable& table) {
  std::int64_t errorLine = 0;
  std::size_t frame = 0;
  bool atLineStart = true;  // whether what was written so far ends a line
  auto writeLabel = [&] {
    if (errorLine == 0 || table.records.empty()) return true;
    // A report whose last line has no line end, or a line too long for the
    // buffer, must not have the label glued to its text.
    if (!atLineStart && !Write(out, "\n")) return false;
    atLineStart = true;
    return WriteLabelLine(out, table.records[frame]);
  };

  while (ReadLine(report)) {
    const char* text = report.text;
    std::size_t length = report.length;
    if (FindUpperCase(text, length, kMessageStart) != npos) {
      if (!writeLabel()) return Annotation::WriteFailed;
      std::size_t lineAt = FindUpperCase(text, length, kLineMark);
      if (lineAt != npos) {
        errorLine = ReadErrorLine(text, length, lineAt);
        frame = FindFrameForLine(table, errorLine);
      }
    }
    if (!Write(out, text, length)) return Annotation::WriteFailed;
    atLineStart = text[length - 1] == '\n';
  }
  if (report.readFailed) return Annotation::ReadFailed;
  if (!writeLabel()) return Annotation::WriteFailed;
  return Annotation::Done;
}

}  // namespace frmnote
