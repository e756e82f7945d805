#include "frmnote/frmnote.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <memory>
#include <new>

#include "frmnote/annotate_report.h"
#include "frmnote/frame_labels.h"
#include "frmnote/line_reader.h"
#include "frmnote/system_calls.h"
#include "platform/replace_file.h"
#include "platform/sys.h"

namespace frmnote {
namespace {

void CannotRead(std::FILE* err, const char* name) {
  std::fprintf(err, "\nERROR: could not open <%s> for reading\n", name);
}

void CannotWrite(std::FILE* err, const char* name) {
  std::fprintf(err, "\nERROR: could not open <%s> for writing\n", name);
}

// The temporary file this run created, told by device and inode so that the
// run never reads back, or deletes, a file that took its name afterwards.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
};

bool IsFile(const struct stat& info, const FileId& id) {
  return S_ISREG(info.st_mode) && info.st_dev == id.device && info.st_ino == id.inode;
}

// Deletes `name` when it is still the file this run created. Returns true
// when it is gone (also when someone else removed it), false when it stays.
bool RemoveTemporary(const char* name, const FileId& id) {
  struct stat info;
  if (win::sys::Lstat(name, &info) != 0) return errno == ENOENT;
  return IsFile(info, id) && win::sys::Unlink(name) == 0;
}

// Pass 1. Returns true with at least one record in `table` when pass 2 is to
// run; otherwise the run is over (its message, if any, printed).
bool ReadFrameLabels(const char* ideName, FrameTable& table, std::FILE* err) {
  const int ide = OpenForReading(ideName);
  if (ide < 0) {
    CannotRead(err, ideName);
    return false;
  }
  std::fputs("\nFinding ZUVA frame labels ...", err);
  auto reader = std::make_unique<LineReader>();
  reader->fd = ide;
  LabelScan status = FindFrameLabels(*reader, table);
  win::sys::Close(ide);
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

// Creates the temporary file for writing. It is created exclusively and not
// through a link: a name that exists already may be another run's temporary
// file in this directory, or one of the inputs, and neither may be emptied.
// Returns the stream, or nullptr with nothing created.
std::FILE* CreateTemporary(const char* name, FileId* id) {
  const int fd =
      win::sys::Open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  std::FILE* out = nullptr;
  if (win::sys::Fstat(fd, &info) == 0) {
    *id = FileId{info.st_dev, info.st_ino};
    out = win::sys::Stream(fd, "w");
  }
  if (out == nullptr) {
    // Made a moment ago by this run and not yet written: still ours.
    win::sys::Close(fd);
    win::sys::Unlink(name);
  }
  return out;
}

// Pass 2 into `temporaryName`. Returns true when the temporary file holds the
// whole annotated report and *temporary tells it; otherwise the report is
// untouched and no temporary file of this run is left.
bool WriteAnnotatedReport(const char* reportName, const char* temporaryName,
                          const FrameTable& table, FileId* temporary, std::FILE* err) {
  const int report = OpenForReading(reportName);
  if (report < 0) {
    CannotRead(err, reportName);
    return false;
  }
  // The stream's own buffer would be small, and it must outlive the stream.
  auto buffer = std::unique_ptr<char[]>(new (std::nothrow) char[kStreamBufferSize]);
  std::FILE* out = buffer ? CreateTemporary(temporaryName, temporary) : nullptr;
  if (out == nullptr) {
    win::sys::Close(report);
    CannotWrite(err, temporaryName);
    return false;
  }
  std::setvbuf(out, buffer.get(), _IOFBF, kStreamBufferSize);
  std::fputs("\n\nInserting frame labels into SGMLS output file ...", err);
  auto reader = std::make_unique<LineReader>();
  reader->fd = report;
  Annotation status = AnnotateReport(*reader, out, table);
  win::sys::Close(report);
  // fclose does not tell of a write that failed in an earlier flush.
  bool written = std::fflush(out) == 0 && !std::ferror(out);
  bool closed = std::fclose(out) == 0 && written;
  if (status == Annotation::Done && closed) return true;
  if (status == Annotation::ReadFailed)
    CannotRead(err, reportName);
  else
    CannotWrite(err, temporaryName);
  RemoveTemporary(temporaryName, *temporary);
  return false;
}

// Moves every byte of `from` to `to`. Returns 1, 0 when `from` could not be
// read, or -1 when `to` did not take it all.
int CopyAll(int from, int to) {
  constexpr std::size_t kPiece = 64 * 1024;
  auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    ssize_t n = win::sys::Read(from, buffer.get(), kPiece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) return 1;
    if (win::sys::WriteFully(to, buffer.get(), static_cast<std::size_t>(n)) != n) return -1;
  }
}

// Replaces the report with the temporary file's contents: they go to a new
// file beside the report, which is flushed and renamed over it, so that a
// kill or a full disk leaves the report as it was. Returns true when the
// report holds the annotated text; otherwise the report is as it was and the
// temporary file stays.
bool CopyBack(const char* temporaryName, const FileId& temporary, const char* reportName,
              std::FILE* err) {
  const int from = win::sys::Open(temporaryName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (from < 0 || win::sys::Fstat(from, &info) != 0 || !IsFile(info, temporary)) {
    if (from >= 0) win::sys::Close(from);
    CannotRead(err, temporaryName);
    return false;
  }
  win::ReplaceOptions options;
  options.followLink = true;  // a linked report is replaced where it lies
  options.flush = true;
  win::Replacement replacement;
  if (win::BeginReplace(reportName, options, &replacement) == 0) {
    win::sys::Close(from);
    CannotWrite(err, reportName);
    return false;
  }
  const int copied = CopyAll(from, replacement.fd);
  win::sys::Close(from);
  if (copied != 1) {
    win::AbandonReplace(&replacement);
    if (copied == 0)
      CannotRead(err, temporaryName);
    else
      CannotWrite(err, reportName);
    return false;
  }
  if (win::CommitReplace(&replacement) == 0) {
    CannotWrite(err, reportName);
    return false;
  }
  return true;
}

}  // namespace

int Run(const char* ideName, const char* reportName, const char* temporaryName, std::FILE* err) {
  FrameTable table;
  if (!ReadFrameLabels(ideName, table, err)) return 0;
  FileId temporary;
  if (!WriteAnnotatedReport(reportName, temporaryName, table, &temporary, err)) return 0;
  if (!CopyBack(temporaryName, temporary, reportName, err)) return 0;
  if (!RemoveTemporary(temporaryName, temporary)) {
    std::fprintf(err, "\nERROR: could not delete <%s>\n", temporaryName);
    return 1;
  }
  return 0;
}

}  // namespace frmnote
