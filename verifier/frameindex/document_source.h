// Where a load takes a document from besides its file: the buffers an
// editor holds open with unsaved changes (the language server). With no
// source set, loads read the disk and write index files as they always
// have.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace frameindex {

// A document's bytes held in place of its file.
struct OverlayText {
  const std::string* text = nullptr;  // nullptr: the file is read
  std::uint64_t version = 0;          // differs whenever the text does
};

struct DocumentSource {
  // Asked at every load with the document's native full name, as spelt on
  // disk where it exists.
  std::function<OverlayText(const std::string& nativeName)> overlay;
  // Never write an index file: a document whose index file is missing,
  // stale or not its text's gets its index built in memory.
  bool indexInMemory = false;
};
extern DocumentSource documentSource;

// LoadIdeFile's step for a held buffer. Returns -1 when the source holds
// none for fullName (the load goes on to the file, nothing changed);
// otherwise what LoadIdeFile returns, the buffer's bytes being the text and
// the index built in memory, never read from or written to an index file.
// A successful load is kept for the next load of the same version.
int LoadFromSource(const std::string& fullName);

// The index of a text read from its file while indexInMemory is set: the
// index file's when it is current and matches the text, otherwise built in
// memory. Returns 1, or 0 for a text without frames (load failure noted).
int ObtainIndexInMemory(char* text, const char* fullName);

// Keeps the current document, whose index was built in memory beside an
// index file that is missing or stale, for the next load of the same file
// while that index file stays exactly as it is now (absent or not).
void KeepIndexedInMemory(const std::string& indexName);

// No source: loads read the disk and write index files.
void ResetDocumentSource();

}  // namespace frameindex
