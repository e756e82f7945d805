// The current document and its frame index: loading an IDE file, building,
// caching and reading the .FRM index file, and finding frames.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace frameindex {

constexpr int LabelLimit = 64;
constexpr int RecordSize = 73;
constexpr int CapacityStep = 100;
constexpr int CapacityLimit = 32000;

// The older index file format, read and converted, never written.
constexpr int OlderRecordSize = 25;
constexpr int OlderLabelLimit = 16;
constexpr int IndexHeaderSize = 6;  // magic and 16-bit count

// Loaded documents kept for a later load of the same file: at most this
// many besides the current one, holding at most this much text together.
constexpr int CachedDocumentLimit = 8;
constexpr unsigned long long CachedTextLimit = 512ull << 20;

#pragma pack(push, 1)
// The same layout in memory and in the index file (little-endian).
struct FrameIndexRecord {
  char label[LabelLimit + 1];
  std::int32_t offset;  // of the '<' of the FRAME start tag in DocumentText
  std::int16_t number;  // 0 for the first FRAME tag
  std::uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(FrameIndexRecord) == RecordSize);

// The current document (one at a time). The text may lie in a block kept
// from an earlier load of the same file; a position that must survive a
// load is kept as an offset from DocumentText.
struct Document {
  char* DocumentText = nullptr;  // DocumentLength bytes and a NUL
  win::DWORD DocumentLength = 0;
};
extern Document document;

// The frame index of the current document.
struct FrameIndexState {
  FrameIndexRecord* FrameIndex = nullptr;  // FrameCount valid records, sorted by label
  int FrameIndexCapacity = 0;              // records of FrameIndexBlock
  std::int16_t FrameCount = 0;
  int LabelCompareLength = LabelLimit;
  // The block that builds and index-file reads fill, and that grows.
  // FrameIndex is this block, or the records of a kept document while that
  // document is current (never more than FrameIndexCapacity of them).
  FrameIndexRecord* FrameIndexBlock = nullptr;
};
extern FrameIndexState frameIndex;

int InitFrameIndex();
// Makes FrameIndex the block, for a build or a read to fill; InitFrameIndex
// when there is no block yet. Non-zero when there is one.
int EnsureFrameIndex();
int GrowFrameIndex();
int CompareLabels(const void* a, const void* b);
int BuildFrameIndex(char* text, const char* ideName);
void WarnDuplicateLabels();
int LoadFrameIndexFile(char* text, const char* ideName);
bool IndexFileIsStale(const char* ideName, const char* indexName);
void SetTimeStamp(const char* ideName, const char* indexName);
// The index file's name for an IDE file's name (never cut).
std::string IndexFileName(const char* ideName);

// Makes name the current document. name is the caller's writable buffer;
// it is normalised in place (lower case, '/' separators). 1 or 0.
// The file, and its index file beside it, are the ones the name stands for
// from the directory current when the call begins; the document's drive and
// directory become current. A document loaded before from the very same
// files, whose index file is still current, is served from memory.
int LoadIdeFile(char* name);

// The first record in stored order whose number + 1 is n, or nullptr.
const FrameIndexRecord* GetFrameRecord(const FrameIndexRecord* index, int count, int n);
// 1 when reference ("#" and a frame number, or a label) names a frame.
int FindFrame(const char* reference, const FrameIndexRecord* index, int count);
// The first record equal to key in records sorted by compare, or nullptr.
const void* SearchRecords(const void* key, const void* records, win::DWORD count, win::DWORD size,
                          int (*compare)(const void*, const void*));

// Releases every document and index (tests, and the end of the program).
void ResetFrameIndex();

}  // namespace frameindex
