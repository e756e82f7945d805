// Loaded documents kept for the next load of the same file, so that a
// reference into another document and the reload of the document being
// verified cost a look-up instead of two whole loads.
//
// A document is served from here only when its IDE file and its index file
// are exactly the files it was loaded from (device, inode, size, times) and
// the index file is still current; otherwise it is loaded the normal way.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "platform/types.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/text_block.h"

namespace frameindex {

// Which file a name stood for, and in what state; known is false when the
// name stood for no file.
struct FileStamp {
  bool known = false;
  win::FileIdentity file;  // while known
  // Whether the state seen is the file's for sure: a stamp taken while the
  // identity may still repeat could be repeated by another change.
  bool settled = false;
  bool operator==(const FileStamp& other) const {
    return known == other.known && file == other.file;
  }
  bool SameFile(const FileStamp& other) const {
    return known && other.known && file.SameFile(other.file);
  }
};

// The stamp of the file that a DOS or native name stands for now; known is
// false when there is no such file.
FileStamp StampOf(const char* name);

// A kept document owns its text, its records and their number and label
// tables, so that making it current again points at them and copies
// nothing.
struct CachedDocument {
  TextBlock text;  // at least length + 1 bytes; the text is NUL-terminated
  win::DWORD length = 0;
  FileStamp ideFile;
  FileStamp indexFile;
  std::unique_ptr<FrameIndexRecord[]> records;  // count records as read from the index file
  std::int16_t count = 0;
  int labelCompareLength = LabelLimit;
  FrameNumberSlots numbers;  // of records
  // Of records under labelCompareLength, derived at the first label
  // look-up; empty while labelsTried is false, or when they are not sorted.
  FrameLabelSlots labels;
  bool labelsTried = false;
  std::uint64_t lastUse = 0;
  bool kept = false;  // a complete load; otherwise the text of a load that failed
};

struct DocumentCache {
  // The kept documents besides the current one, and the current one.
  CachedDocument slots[CachedDocumentLimit + 1];
  int current = -1;  // the slot document.DocumentText lies in
  std::uint64_t clock = 0;
  // Blocks of texts let go (released by a load, or evicted), for the texts
  // loaded next: a set's documents then come into memory already mapped,
  // instead of each into fresh memory the system first clears. Only heap
  // blocks of a set's sizes are kept; a large text's block is freed.
  static constexpr int SpareLimit = 4;
  TextBlock spares[SpareLimit];
  int nextSpare = 0;  // the one a block let go replaces when none is empty
};
extern DocumentCache documentCache;

// The kept document loaded from exactly this IDE file, or nullptr.
CachedDocument* FindKeptDocument(const FileStamp& ideFile);
// Makes a kept document the current one: document and FrameIndex point at
// its own text and records, and its number and label tables are the
// current ones, all in a time that does not grow with the document. Returns 1, or 0 when
// there is no FrameIndex block (the document is then not current).
int ServeKeptDocument(CachedDocument* kept);
// The release of the previous text before a load reads ideFile again:
// the text of a failed load is let go, kept copies of the same file are
// dropped, and the cache is trimmed to its bounds. The blocks let go join
// the spares, for NewDocumentText. Leaves no current document.
void ReleaseCurrentText(const FileStamp& ideFile);
// A block of at least length + 1 bytes, with a NUL at length, as the
// current document's text; nullptr without memory. Its bytes before length
// are zero or those of a released text, to be overwritten by the caller.
char* NewDocumentText(win::DWORD length, const FileStamp& ideFile);
// As NewDocumentText, the block holding already the length bytes of the
// regular file open on fd (TextBlock::MapFile); nullptr, and no current
// document, when the file cannot be mapped or its length is no longer
// length (the caller then reads it).
char* MapDocumentText(int fd, win::DWORD length, const FileStamp& ideFile);
// Keeps the current document (its text and the index now in frameIndex)
// for later loads, its records copied out of the block once; the document
// is then current as its kept copy, and the block free for the next build
// or read. Nothing is kept when a stamp is unknown, the IDE file's is not
// settled, or there is no memory for the copy.
void KeepCurrentDocument(const FileStamp& indexFile);
// The label table of count records at records, when they are the current
// index and none was derived or tried for them yet: a kept document's own
// records get one that stays with the document.
void PrepareFrameLabelTable(const FrameIndexRecord* records, int count);
// Frees every document and every kept index, and empties document.
void ForgetDocuments();

}  // namespace frameindex
