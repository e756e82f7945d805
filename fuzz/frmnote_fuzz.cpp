// libFuzzer harness for FRMNOTE's two passes. The first byte splits the rest
// of the input into an IDE file and an SGMLS report; both are read from
// memory and the annotated report is written to memory, so nothing touches
// the disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frmnote/annotate_report.h"
#include "frmnote/frame_labels.h"
#include "frmnote/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t rest = size - 1;
  std::size_t ideSize = rest * data[0] / 255;
  std::vector<char> ide(data + 1, data + 1 + ideSize);
  std::vector<char> report(data + 1 + ideSize, data + size);

  std::FILE* ideFile = fmemopen(ide.data(), ide.size(), "r");
  if (ideFile == nullptr) return 0;
  frmnote::LineReader reader;
  reader.file = ideFile;
  frmnote::FrameTable table;
  frmnote::LabelScan scan = frmnote::FindFrameLabels(reader, table);
  std::fclose(ideFile);
  if (table.records.size() > frmnote::kFrameTableSize) std::abort();
  if (scan != frmnote::LabelScan::Done || table.records.empty()) return 0;

  std::FILE* reportFile = fmemopen(report.data(), report.size(), "r");
  char* buffer = nullptr;
  std::size_t written = 0;
  std::FILE* out = open_memstream(&buffer, &written);
  if (reportFile != nullptr && out != nullptr) {
    frmnote::LineReader lines;
    lines.file = reportFile;
    frmnote::Annotation annotation = frmnote::AnnotateReport(lines, out, table);
    std::fflush(out);
    // Every byte of the report is copied; label lines only add to it.
    if (annotation != frmnote::Annotation::Done || written < report.size()) std::abort();
  }
  if (reportFile != nullptr) std::fclose(reportFile);
  if (out != nullptr) std::fclose(out);
  std::free(buffer);
  return 0;
}
