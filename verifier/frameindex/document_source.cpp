// Loads from an editor's buffer, and indexes that are never written: what
// the language server needs so that an editor's view of a document set
// leaves no file behind and sees the text being typed.
#include "verifier/frameindex/document_source.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/files.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/scanner/scanner.h"

namespace frameindex {

DocumentSource documentSource;

namespace {

// Kept buffers are told apart from files by a device no file system has;
// the inode stands for the name and the times for the version, so a new
// version of a buffer drops the kept copy of the old one, as a changed file
// does.
constexpr unsigned long long kBufferDevice = ~0ull;

FileStamp BufferStamp(const std::string& nativeName, const OverlayText& overlay) {
  FileStamp stamp;
  stamp.known = true;
  stamp.settled = true;  // a version number cannot repeat
  stamp.file.device = kBufferDevice;
  stamp.file.inode = std::hash<std::string>{}(nativeName);
  stamp.file.regular = true;
  stamp.file.size = static_cast<long long>(overlay.text->size());
  stamp.file.modified.tv_sec = static_cast<time_t>(overlay.version);
  stamp.file.changed.tv_sec = static_cast<time_t>(overlay.version);
  return stamp;
}

// The build of the frame index without its file (indexInMemory is set
// for the length of it).
int BuildInMemory(char* text, const char* fullName) {
  const bool before = documentSource.indexInMemory;
  documentSource.indexInMemory = true;
  const int frames = BuildFrameIndex(text, fullName);
  documentSource.indexInMemory = before;
  if (frames == 0 && frameIndex.FrameCount == 0) NoteLoadFailure(LoadStep::NoFrames, fullName, 0);
  return frames != 0 ? 1 : 0;
}

}  // namespace

int LoadFromSource(const std::string& fullName) {
  if (!documentSource.overlay) return -1;
  const std::string native = win::ResolvePath(fullName.c_str());
  if (native.empty()) return -1;
  const OverlayText overlay = documentSource.overlay(native);
  if (overlay.text == nullptr) return -1;
  const FileStamp stamp = BufferStamp(native, overlay);
  if (CachedDocument* kept = FindKeptDocument(stamp)) {
    if (ServeKeptDocument(kept)) {
      scanner::scan.ScanPosition = document.DocumentText;
      scanner::scan.LastTagStart = nullptr;  // it lay in the text that was current
      return 1;
    }
  }
  // Offsets into the text are signed 32-bit numbers, and an empty text
  // cannot be loaded, as an empty file cannot.
  const std::size_t size = overlay.text->size();
  if (size == 0) {
    NoteLoadFailure(LoadStep::Empty, fullName, 0);
    return 0;
  }
  if (size > 0x7fffffffu) {
    NoteLoadFailure(LoadStep::TooLarge, fullName, 0);
    return 0;
  }
  const auto length = static_cast<win::DWORD>(size);
  ReleaseCurrentText(stamp);
  char* text = NewDocumentText(length, stamp);
  if (text == nullptr) {
    NoteLoadFailure(LoadStep::Read, fullName, ENOMEM);
    return 0;
  }
  std::memcpy(text, overlay.text->data(), size);
  if (!BuildInMemory(text, fullName.c_str())) return 0;
  scanner::scan.ScanPosition = text;
  scanner::scan.LastTagStart = nullptr;
  KeepCurrentDocument(stamp);
  return 1;
}

int ObtainIndexInMemory(char* text, const char* fullName) {
  const std::string indexName = IndexFileName(fullName);
  const win::DWORD length = text == document.DocumentText
                                ? document.DocumentLength
                                : static_cast<win::DWORD>(std::strlen(text));
  if (!IndexFileIsStale(fullName, indexName.c_str()) && ReadIndexFile(indexName.c_str(), length) &&
      IndexMatchesText(text, length))
    return 1;
  return BuildInMemory(text, fullName);
}

void KeepIndexedInMemory(const std::string& indexName) {
  const FileStamp indexFile = StampOf(indexName.c_str());
  // A kept copy is served while StampOf(indexName) equals the stamp kept,
  // which for a missing file is the unknown stamp: kept under a known
  // stand-in first, then given the stamp as it is.
  FileStamp standIn = indexFile;
  standIn.known = true;
  KeepCurrentDocument(standIn);
  if (documentCache.current < 0) return;
  CachedDocument& slot = documentCache.slots[documentCache.current];
  if (slot.kept) slot.indexFile = indexFile;
}

void ResetDocumentSource() { documentSource = DocumentSource{}; }

}  // namespace frameindex
