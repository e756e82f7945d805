#include "frmnote/frmnote.h"

#include <sys/stat.h>

#include <cinttypes>
#include <memory>

#include "frmnote/annotate_report.h"
#include "frmnote/frame_labels.h"
#include "frmnote/line_reader.h"
#include "frmnote/system_calls.h"

namespace frmnote {
namespace {

void CannotRead(std::FILE* err, const char* name) {
  std::fprintf(err, "\nERROR: could not open <%s> for reading\n", name);
}

void CannotWrite(std::FILE* err, const char* name) {
  std::fprintf(err, "\nERROR: could not open <%s> for writing\n", name);
}

// Whether `name` is the file described by `file` (the same file under another
// name, or through a link), so that creating `name` would empty that file.
bool SameFile(const struct stat& file, const char* name) {
  struct stat named;
  return file.st_ino != 0 && stat(name, &named) == 0 && named.st_dev == file.st_dev &&
         named.st_ino == file.st_ino;
}

// Pass 1. Returns true with at least one record in `table` when pass 2 is to
// run; otherwise the run is over (its message, if any, printed).
bool ReadFrameLabels(const char* ideName, FrameTable& table, struct stat& ideFile,
                     std::FILE* err) {
  std::FILE* ide = OpenForReading(ideName);
  if (ide == nullptr) {
    CannotRead(err, ideName);
    return false;
  }
  std::fputs("\nFinding ZUVA frame labels ...", err);
  if (fstat(fileno(ide), &ideFile) != 0) ideFile = {};
  auto reader = std::make_unique<LineReader>();
  reader->file = ide;
  LabelScan status = FindFrameLabels(*reader, table);
  gSystem.close(ide);
  switch (status) {
    case LabelScan::Done:
      return !table.records.empty();
    case LabelScan::TagProblem:
      std::fprintf(err, "\nERROR: serious frame tag problem on line %" PRId64 " of <%s>\n",
                   reader->lineNumber, ideName);
      return false;
    case LabelScan::OutOfMemory:
    case LabelScan::TooManyFrames:
      std::fputs("\nERROR: memory allocation failure - too many frame labels in IDE file\n", err);
      return false;
    case LabelScan::ReadFailed:
      CannotRead(err, ideName);
      return false;
  }
  return false;
}

// Pass 2 into `temporaryName`. Returns true when the temporary file holds the
// whole annotated report; otherwise the report is untouched and a temporary
// file this run wrote is gone.
bool WriteAnnotatedReport(const char* reportName, const char* temporaryName,
                          const FrameTable& table, const struct stat& ideFile, std::FILE* err) {
  std::FILE* report = OpenForReading(reportName);
  if (report == nullptr) {
    CannotRead(err, reportName);
    return false;
  }
  // Creating the temporary file empties it; it must not be one of the inputs.
  struct stat reportFile = {};
  fstat(fileno(report), &reportFile);
  if (SameFile(reportFile, temporaryName) || SameFile(ideFile, temporaryName)) {
    gSystem.close(report);
    CannotWrite(err, temporaryName);
    return false;
  }
  std::FILE* out = gSystem.open(temporaryName, "w");
  if (out == nullptr) {
    gSystem.close(report);
    CannotWrite(err, temporaryName);
    return false;
  }
  std::fputs("\n\nInserting frame labels into SGMLS output file ...", err);
  auto reader = std::make_unique<LineReader>();
  reader->file = report;
  Annotation status = AnnotateReport(*reader, out, table);
  gSystem.close(report);
  bool closed = gSystem.close(out) == 0;
  if (status == Annotation::Done && closed) return true;
  if (status == Annotation::ReadFailed)
    CannotRead(err, reportName);
  else
    CannotWrite(err, temporaryName);
  gSystem.remove(temporaryName);
  return false;
}

// Copies the temporary file back over the report, line by line. Returns true
// when the report holds all of it; otherwise the temporary file stays.
bool CopyBack(const char* temporaryName, const char* reportName, std::FILE* err) {
  std::FILE* from = OpenForReading(temporaryName);
  if (from == nullptr) {
    CannotRead(err, temporaryName);
    return false;
  }
  std::FILE* to = gSystem.open(reportName, "w");
  if (to == nullptr) {
    gSystem.close(from);
    CannotWrite(err, reportName);
    return false;
  }
  auto reader = std::make_unique<LineReader>();
  reader->file = from;
  bool written = true;
  while (written && ReadLine(*reader)) {
    written = gSystem.write(reader->text, reader->length, to) == reader->length;
  }
  gSystem.close(from);
  written = gSystem.close(to) == 0 && written;
  if (reader->readFailed) {
    CannotRead(err, temporaryName);
    return false;
  }
  if (!written) {
    CannotWrite(err, reportName);
    return false;
  }
  return true;
}

}  // namespace

int Run(const char* ideName, const char* reportName, const char* temporaryName, std::FILE* err) {
  FrameTable table;
  struct stat ideFile = {};
  if (!ReadFrameLabels(ideName, table, ideFile, err)) return 0;
  if (!WriteAnnotatedReport(reportName, temporaryName, table, ideFile, err)) return 0;
  if (!CopyBack(temporaryName, reportName, err)) return 0;
  if (gSystem.remove(temporaryName) != 0) {
    std::fprintf(err, "\nERROR: could not delete <%s>\n", temporaryName);
    return 1;
  }
  return 0;
}

}  // namespace frmnote
