// The frame index file: FRM3 with 73-byte records (written and read) and
// the older form with 25-byte records (read and converted).
//
// An index file is outside input like any other file: its count, its size
// and its records are checked before anything is taken from it, and a file
// that fails a check is treated as one that must be rebuilt.
#include "verifier/frameindex/index_file.h"

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstring>
#include <string>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/replace_file.h"
#include "platform/sys.h"
#include "verifier/support/support.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_directory.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/frameindex/load_stamps.h"

namespace frameindex {

// Records go to and from the file as they lie in memory.
static_assert(std::endian::native == std::endian::little,
              "FrameIndexRecord is stored little-endian as it lies in memory");

namespace {

constexpr char Magic[4] = {'F', 'R', 'M', '3'};

class FileHandle {
 public:
  explicit FileHandle(win::HFILE file) : file_(file) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  win::HFILE get() const { return file_; }
  bool open() const { return file_ != win::HFILE_ERROR; }
  void Close() {
    if (file_ != win::HFILE_ERROR) win::_lclose(file_);
    file_ = win::HFILE_ERROR;
  }

 private:
  win::HFILE file_;
};

std::int16_t ReadCount(const unsigned char* header) {
  return static_cast<std::int16_t>(header[4] | (header[5] << 8));
}

bool LabelEnds(const char* label, std::size_t size) {
  return std::memchr(label, '\0', size) != nullptr;
}

// The older records lie packed at the start of the block; each is widened
// into its 73-byte place from the last to the first, so no record is
// overwritten before it is read (place i * 73 >= the end of the records
// before i). Returns false at a label without its NUL.
bool WidenOlderRecords(int count) {
  auto* bytes = reinterpret_cast<unsigned char*>(frameIndex.FrameIndex);
  for (int i = count - 1; i >= 0; --i) {
    unsigned char older[OlderRecordSize];
    std::memcpy(older, bytes + static_cast<std::size_t>(i) * OlderRecordSize, sizeof older);
    const char* label = reinterpret_cast<const char*>(older);
    if (!LabelEnds(label, OlderLabelLimit + 1)) return false;
    FrameIndexRecord record{};
    std::memcpy(record.label, label, std::strlen(label));
    record.offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(older[17]) |
                                              (static_cast<std::uint32_t>(older[18]) << 8) |
                                              (static_cast<std::uint32_t>(older[19]) << 16) |
                                              (static_cast<std::uint32_t>(older[20]) << 24));
    record.number = static_cast<std::int16_t>(older[21] | (older[22] << 8));
    record.reserved = static_cast<std::uint16_t>(older[23] | (older[24] << 8));
    std::memcpy(bytes + static_cast<std::size_t>(i) * RecordSize, &record, RecordSize);
  }
  return true;
}

bool RecordsAreSound(int count, win::DWORD textLength) {
  for (int i = 0; i < count; ++i) {
    const FrameIndexRecord& record = frameIndex.FrameIndex[i];
    if (!LabelEnds(record.label, sizeof record.label)) return false;
    if (record.offset < 0 || static_cast<win::DWORD>(record.offset) > textLength) return false;
  }
  return true;
}

int ReadFailed() {
  frameIndex.FrameCount = 0;
  return 0;
}

// ReadBlock of count bytes into destination, each piece passing through a
// buffer that starts a cache line. The records follow a 6-byte header, and
// the system copies a read several times slower when the destination lies
// further into its cache line than the file's bytes do, as it does in the
// FrameIndex block; the pieces read are those ReadBlock would read.
bool ReadRecordBytes(win::HFILE file, void* destination, win::DWORD count) {
  alignas(64) static unsigned char piece[app::TransferPiece];
  auto* to = static_cast<unsigned char*>(destination);
  for (win::DWORD done = 0; done < count;) {
    const win::DWORD take = std::min<win::DWORD>(count - done, sizeof piece);
    if (app::ReadBlock(file, piece, take) != take) return false;
    std::memcpy(to + done, piece, take);
    done += take;
  }
  return true;
}

}  // namespace

std::string IndexFileName(const char* ideName) {
  const std::string& dir = IndexDirectory();
  if (dir.empty()) return app::ReplaceExtension(ideName, "FRM");
  const std::string placed = PlaceUnder(dir, ideName);
  // An unmapped drive has no place under the directory; a name no file can
  // have keeps the index from landing anywhere else.
  if (placed.empty()) return std::string();
  return app::ReplaceExtension(placed.c_str(), "FRM");
}

namespace {

// ReadIndexFile from the file open on `file` at its start, `length` bytes
// long.
int ReadIndexFrom(win::HFILE file, long length, win::DWORD textLength) {
  if (!EnsureFrameIndex()) return 0;
  ForgetFrameNumberTable();
  ForgetFrameLabelTable();
  unsigned char header[IndexHeaderSize];
  if (length < IndexHeaderSize || app::ReadBlock(file, header, sizeof header) != sizeof header)
    return ReadFailed();
  const bool current = std::memcmp(header, Magic, sizeof Magic) == 0;
  const long recordSize = current ? RecordSize : OlderRecordSize;
  const int count = ReadCount(header);
  if (count < 0 || count > CapacityLimit || (length - IndexHeaderSize) / recordSize < count)
    return ReadFailed();
  if (!ReserveFrameIndex(count)) return ReadFailed();

  const auto bytes = static_cast<win::DWORD>(count * recordSize);
  if (!ReadRecordBytes(file, frameIndex.FrameIndex, bytes)) return ReadFailed();
  if (!current && !WidenOlderRecords(count)) return ReadFailed();
  if (!RecordsAreSound(count, textLength)) return ReadFailed();
  frameIndex.FrameCount = static_cast<std::int16_t>(count);
  frameIndex.LabelCompareLength = current ? LabelLimit : OlderLabelLimit;
  DeriveFrameNumberTable();
  return 1;
}

}  // namespace

int ReadIndexFile(const char* indexName, win::DWORD textLength) {
  if (!EnsureFrameIndex()) return 0;
  win::FileIdentity opened;
  FileHandle file(win::OpenFile(indexName, win::OF_READ, &opened));
  if (!file.open()) {
    ForgetFrameNumberTable();
    ForgetFrameLabelTable();
    return ReadFailed();
  }
  return ReadIndexFrom(file.get(), static_cast<long>(opened.size), textLength);
}

bool IndexFileMayBeReplaced(const char* indexName) {
  const win::UINT attributes = win::GetFileAttributes(indexName);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return true;
  if (attributes &
      (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_SYSTEM))
    return false;
  FileHandle file(win::OpenFile(indexName, win::OF_READ));
  if (!file.open()) return false;  // what cannot be looked at is not ours to overwrite
  const long length = win::FileLength(file.get());
  if (length < 0) return false;
  if (length < IndexHeaderSize) return true;
  unsigned char header[IndexHeaderSize];
  if (app::ReadBlock(file.get(), header, sizeof header) != sizeof header) return false;
  if (std::memcmp(header, Magic, sizeof Magic) == 0) return true;
  const int count = ReadCount(header);
  return count >= 0 && length == IndexHeaderSize + static_cast<long>(count) * OlderRecordSize;
}

// The file is written in one pass of whole pieces: the header and the
// first records make the first piece, so that every later piece starts at
// a multiple of its size and fills whole pages instead of splitting them.
// It goes to a new file beside the index and is renamed over it, so that
// a reader (another run building the same index) sees the old file or the
// new one whole; a failed piece, close or rename leaves the old file as
// it was. No flush: the index is a cache that every load checks.
int WriteIndexFile(const char* indexName, const FrameIndexRecord* records, int count,
                   const IndexStamp* stamp) {
  const std::string path = win::ResolvePath(indexName);
  if (!IndexFileMayBeReplaced(indexName)) {
    NoteLoadFailure(LoadStep::ReplaceRefused, path.empty() ? indexName : path, 0);
    return 0;
  }
  if (path.empty()) {
    NoteLoadFailure(LoadStep::CreateIndex, indexName, ENOENT);
    return 0;
  }
  if (!IndexDirectory().empty()) {
    std::string failed;
    if (const int error = MakeDirectoriesFor(IndexDirectory(), path, &failed)) {
      NoteLoadFailure(LoadStep::CreateDirectory, failed, error);
      return 0;
    }
  }
  const win::names::CreateMark mark = win::names::BeforeCreate(path);
  win::ReplaceOptions options;
  options.followLink = false;  // a link at the index's name is never written through
  options.flush = false;
  win::Replacement replacement;
  errno = 0;
  if (!win::BeginReplace(path, options, &replacement)) {
    NoteLoadFailure(LoadStep::CreateIndex, path, errno != 0 ? errno : EIO);
    return 0;
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(records);
  const std::size_t total = static_cast<std::size_t>(count) * RecordSize;
  alignas(64) unsigned char first[app::TransferPiece];
  std::memcpy(first, Magic, sizeof Magic);
  first[4] = static_cast<unsigned char>(count & 0xFF);
  first[5] = static_cast<unsigned char>((count >> 8) & 0xFF);
  const std::size_t head = std::min<std::size_t>(total, sizeof first - IndexHeaderSize);
  if (head > 0) std::memcpy(first + IndexHeaderSize, bytes, head);
  bool written = win::sys::WriteFully(replacement.fd, first, IndexHeaderSize + head) ==
                 static_cast<long>(IndexHeaderSize + head);
  for (std::size_t done = head; written && done < total;) {
    const std::size_t take = std::min<std::size_t>(total - done, app::TransferPiece);
    written = win::sys::WriteFully(replacement.fd, bytes + done, take) == static_cast<long>(take);
    done += take;
  }
  if (!written) {
    NoteLoadFailure(LoadStep::CreateIndex, path, errno != 0 ? errno : EIO);
    win::AbandonReplace(&replacement);
    return 0;
  }
  if (stamp != nullptr) win::SetDescriptorDateTime(replacement.fd, stamp->date, stamp->time);
  errno = 0;
  if (!win::CommitReplace(&replacement)) {
    NoteLoadFailure(LoadStep::CreateIndex, path, errno != 0 ? errno : EIO);
    return 0;
  }
  win::names::NoteCreated(path, mark);
  return 1;
}

namespace {

int NoMatch() {
  ForgetFrameNumberTable();
  frameIndex.FrameCount = 0;
  return 0;
}

int CouldNotGenerate() {
  win::MessageBox(nullptr, "Could not generate frame index file", "ERROR", win::MB_OK);
  return 0;
}

// LoadFrameIndexFile, and the read-back after a build of the caller's
// (mayRebuild false): an index that is current by its stamp but does not
// match its text is rebuilt once, and never twice in one load.
int LoadIndex(char* text, const char* ideName, bool mayRebuild) {
  // A load starts with no build of its own; the read-back follows its
  // caller's build at once.
  if (mayRebuild) ForgetCleanBuild();
  if (text == nullptr || ideName == nullptr) return 0;
  const std::string indexName = IndexFileName(ideName);
  // The handle that shows the index file can be opened is the one it is
  // read through when it is current.
  win::FileIdentity probed;
  FileHandle probe(win::OpenFile(indexName.c_str(), win::OF_READ, &probed));
  if (!probe.open()) return 0;
  win::WORD date = 0, time = 0;
  win::ToDosDateTime(static_cast<long long>(probed.modified.tv_sec), &date, &time);
  NoteLoadStamp(indexName.c_str(), date, time);
  const win::DWORD textLength = text == document.DocumentText
                                    ? document.DocumentLength
                                    : static_cast<win::DWORD>(std::strlen(text));
  bool built = false;
  if (IndexFileIsStale(ideName, indexName.c_str())) {
    probe.Close();
    if (BuildFrameIndex(text, ideName) == 0) return CouldNotGenerate();
    built = true;
  }
  const int read = built ? ReadIndexFile(indexName.c_str(), textLength)
                         : ReadIndexFrom(probe.get(), static_cast<long>(probed.size), textLength);
  probe.Close();
  if (!read) return 0;
  // Right after a build, the index file read back as the build left it
  // needs no second look at the text.
  const bool afterBuild = built || !mayRebuild;
  if ((afterBuild && IndexIsCleanBuildOf(text)) || IndexMatchesText(text, textLength)) return 1;
  if (built || !mayRebuild) return NoMatch();
  // Current by its stamp, yet another text's index: the document changed
  // within the stamp's two seconds, or the file was copied beside it.
  if (BuildFrameIndex(text, ideName) == 0) return CouldNotGenerate();
  if (!ReadIndexFile(indexName.c_str(), textLength)) return 0;
  return IndexIsCleanBuildOf(text) || IndexMatchesText(text, textLength) ? 1 : NoMatch();
}

}  // namespace

// Returns 1 when frameIndex holds the document's index as its index file
// has it (rebuilt first when stale or not matching the text), 0 when there
// is no index file, it could not be rebuilt, or it does not read back whole.
int LoadFrameIndexFile(char* text, const char* ideName) { return LoadIndex(text, ideName, true); }

int ReadBackFrameIndexFile(char* text, const char* ideName) {
  return LoadIndex(text, ideName, false);
}

}  // namespace frameindex
