// Loading an IDE file as the current document: its drive and directory
// become current, its text is read whole into one NUL-terminated block,
// and its frame index is read from (or built into) its index file.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/names.h"
#include "verifier/support/support.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/document_source.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/kept_index.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/frameindex/load_stamps.h"
#include "verifier/frameindex/read_text.h"
#include "verifier/scanner/scanner.h"

namespace frameindex {

namespace {

// From this size on a text is mapped (below it a read is about as quick).
constexpr win::DWORD MappedFrom = win::DWORD{1} << 20;

// The file a name stands for as seen from the directory that is current
// now, before the load moves to the document's directory: a relative name
// with a directory part must not be looked for below that directory again.
std::string NameFromHere(const char* name) {
  if (win::names::IsAnchored(name)) return name;
  std::string full = win::FullPath(name);
  return full.empty() ? std::string(name) : full;
}

// Makes the name's drive and directory current. Returns 0 when either
// cannot be made current (the drive may have changed by then).
int EnterDocumentDirectory(const char* name) {
  std::string drive;
  const char* rest = name;
  if (const int letter = win::names::DriveLetter(name)) {
    if (win::SetCurrentDrive(letter - 'A' + 1) != 0) return 0;
    drive.assign(name, 2);
    rest = name + 2;
  }
  const char* end = rest;  // behind the last separator
  for (const char* p = rest; *p; ++p)
    if (*p == '/' || *p == '\\') end = p + 1;
  std::string directory(rest, end);
  if (directory.size() > 1) directory.pop_back();  // "/docs/" is "/docs"; "/" stays the root
  if (directory.empty()) return 1;
  // The drive was made current; the directory is named on it.
  return win::ChangeDirectory((drive + directory).c_str()) == 0 ? 1 : 0;
}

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

// A kept copy is served only when nothing would differ from a load: the
// IDE file and the index file are exactly the ones it was loaded from, so
// the index file is as current by its stamp as it was then.
CachedDocument* KeptCopy(const FileStamp& ideFile, const std::string& indexName) {
  CachedDocument* kept = FindKeptDocument(ideFile);
  if (kept == nullptr) return nullptr;
  if (!(StampOf(indexName.c_str()) == kept->indexFile)) return nullptr;
  return kept;
}

// The index as the index file holds it, built first when there is none
// that can be read.
int ObtainFrameIndex(char* text, const char* fullName) {
  if (documentSource.indexInMemory) return ObtainIndexInMemory(text, fullName);
  if (LoadFrameIndexFile(text, fullName)) return 1;
  if (BuildFrameIndex(text, fullName) == 0) {
    // A build that wrote its file and still gives 0 found no frame.
    if (frameIndex.FrameCount == 0) NoteLoadFailure(LoadStep::NoFrames, fullName, 0);
    return 0;
  }
  return ReadBackFrameIndexFile(text, fullName);
}

// errno as the failed call left it, never 0: a step that failed has a cause.
int SavedError(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

// What a failure leaves: before the file is open, the previous document
// whole (only the drive or directory may have changed); once its text is
// released, no text (no memory), an incomplete text (a short read) or the
// new text with an index of no meaning (no index could be had).
int LoadIdeFile(char* name) {
  if (name == nullptr) return 0;
  const LoadStamps stamps;
  const unsigned long boxesBefore = win::BoxesShown();
  lastLoadFailure = LoadFailure{};
  app::NormalizeFileName(name);
  const std::string fullName = NameFromHere(name);
  errno = 0;
  if (!EnterDocumentDirectory(name)) {
    NoteLoadFailure(LoadStep::EnterDirectory, fullName, SavedError(ENOENT));
    return 0;
  }

  // An editor's buffer with unsaved changes stands in for the file.
  if (const int fromSource = LoadFromSource(fullName); fromSource >= 0) return fromSource;

  const FileStamp ideFile = StampOf(fullName.c_str());
  const std::string indexName = IndexFileName(fullName.c_str());
  if (CachedDocument* kept = KeptCopy(ideFile, indexName)) {
    if (ServeKeptDocument(kept)) {
      scanner::scan.ScanPosition = document.DocumentText;
      scanner::scan.LastTagStart = nullptr;  // it lay in the text that was current
      return 1;
    }
  }

  errno = 0;
  win::FileIdentity opened;
  FileHandle file(win::OpenFile(fullName.c_str(), win::OF_READ, &opened));
  if (!file.open()) {
    NoteLoadFailure(LoadStep::Open, fullName, SavedError(ENOENT));
    return 0;
  }

  win::WORD date = 0, time = 0;
  win::ToDosDateTime(static_cast<long long>(opened.modified.tv_sec), &date, &time);
  NoteLoadStamp(fullName.c_str(), date, time);
  // Offsets into the text are signed 32-bit numbers.
  if (opened.size > INT32_MAX) {
    NoteLoadFailure(LoadStep::TooLarge, fullName, EFBIG);
    return 0;
  }
  const auto size = static_cast<win::DWORD>(opened.size);
  ReleaseCurrentText(ideFile);
  // A large text is mapped rather than read: the read's copy into fresh
  // memory, which the system clears first, costs more than the rest of the
  // load's reading of it.
  char* text = size >= MappedFrom ? MapDocumentText(file.get(), size, ideFile) : nullptr;
  win::DWORD got = size;
  int readError = 0;
  if (text == nullptr) {
    text = NewDocumentText(size, ideFile);
    if (text == nullptr) {
      NoteLoadFailure(LoadStep::Read, fullName, ENOMEM);
      return 0;
    }
    // An empty file reads as a failure, so it cannot be loaded.
    errno = 0;
    got = ReadText(file.get(), text, size);
    readError = errno;
  }
  file.Close();
  if (got == 0 || got != size) {
    std::memset(text, 0, static_cast<std::size_t>(size) + 1);  // no part of a text is left
    if (size == 0) NoteLoadFailure(LoadStep::Empty, fullName, 0);
    else NoteLoadFailure(LoadStep::Read, fullName, readError != 0 ? readError : EIO);
    return 0;
  }

  // The text of the very files an index was kept from (a reference into
  // the document loaded it before): that index is what its unchanged file
  // holds, current by its stamp and found matching this same text then, so
  // the load's look at the index file would only find it so again. (Where
  // the copy cannot be had, the load goes on as without one.)
  const KeptIndex* known = KeptIndexOfFiles(ideFile, indexName);
  if (known != nullptr && ReadKeptIndex(*known)) {
    const FileStamp indexFile = known->indexFile;
    scanner::scan.ScanPosition = text;
    scanner::scan.LastTagStart = nullptr;
    KeepCurrentDocument(indexFile);
    return 1;
  }
  if (!ObtainFrameIndex(text, fullName.c_str())) return 0;
  scanner::scan.ScanPosition = text;
  scanner::scan.LastTagStart = nullptr;
  // Kept only while the index file is current by its stamp (one whose
  // stamp could not be set is rebuilt at the next load), so that serving
  // the copy of the very same files later needs no look at the stamps.
  if (!IndexFileIsStale(fullName.c_str(), indexName.c_str())) {
    KeepCurrentDocument(StampOf(indexName.c_str()));
    // A load that showed nothing may stand for the same load in another
    // worker, wherever the serial command would make it.
    if (win::BoxesShown() == boxesBefore) ShareKeptIndexOf(ideFile);
  } else if (documentSource.indexInMemory)
    KeepIndexedInMemory(indexName);
  return 1;
}

}  // namespace frameindex
