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

// The current document (one at a time).
struct Document {
  char* DocumentText = nullptr;  // DocumentLength + 1 bytes, NUL-terminated
  win::DWORD DocumentLength = 0;
};
extern Document document;

// The frame index of the current document.
struct FrameIndexState {
  FrameIndexRecord* FrameIndex = nullptr;  // FrameCount valid records, sorted by label
  int FrameIndexCapacity = 0;
  std::int16_t FrameCount = 0;
  int LabelCompareLength = LabelLimit;
};
extern FrameIndexState frameIndex;

int InitFrameIndex();
// InitFrameIndex when there is no block yet; non-zero when there is one.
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
int LoadIdeFile(char* name);

const FrameIndexRecord* GetFrameRecord(const FrameIndexRecord* index, int count, int n);
int FindFrame(const char* reference, const FrameIndexRecord* index, int count);
const void* SearchRecords(const void* key, const void* records, win::DWORD count,
                          win::DWORD size, int (*compare)(const void*, const void*));

// Releases every document and index (tests, and the end of the program).
void ResetFrameIndex();

}  // namespace frameindex
