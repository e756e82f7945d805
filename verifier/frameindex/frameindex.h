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

// Returns 1 with a zero-filled block of CapacityStep records that
// FrameIndex points at, or 1 at once when the block exists (nothing is
// changed then); 0 without memory, nothing changed.
int InitFrameIndex();
// Returns 1 with FrameIndex pointing at the block (InitFrameIndex makes it
// when there is none yet), for a build or a read to fill; FrameCount is not
// touched, so it may not describe FrameIndex until the fill. 0 without
// memory for a first block, nothing changed.
int EnsureFrameIndex();
// Returns 1 when the block has room for CapacityStep more records: it may
// have moved (FrameIndex follows it when it pointed at it; number and label
// tables of the old block are forgotten) and the added records are not
// cleared. 0 without a block, past CapacityLimit records or without memory,
// the block and its capacity then unchanged.
int GrowFrameIndex();
// Returns 1 when the block has room for `records` records, grown as
// GrowFrameIndex would leave it (a multiple of CapacityStep) but in one
// step; 0 without a block, past CapacityLimit or without memory, the block
// and its capacity then unchanged.
int ReserveFrameIndex(int records);
// Compares the labels at a and b (records, or a label key) over
// LabelCompareLength characters, bytes as signed numbers and the NUL
// taking part: negative, 0 or positive as a sorts before, with or after b.
int CompareLabels(const void* a, const void* b);
// Indexes the FRAME start tags of text, read with '<' whatever
// MarkupStartChar is: FrameIndex (the block) sorted by label, FrameCount,
// LabelCompareLength 64; shows the duplicate-label boxes; writes the index
// file of ideName and gives it ideName's stamp. Returns the number of
// frames, which is 0 for a text without frames (indexed and written all
// the same). 0 on failure too: without text, name or a first block nothing
// is changed; when the block cannot grow, FrameCount is as it was, the
// records have no meaning and no file is written; when the file cannot be
// written, the new index is in memory and the file at its name as it was.
// The scanner's state is as it was, but ScanPosition stands where the
// search for FRAME tags ended; a markup error in text ends the program.
int BuildFrameIndex(char* text, const char* ideName);
// Shows a "Duplicate Frame Label" box for every record of the sorted
// FrameIndex, from the second on, whose non-empty label equals the one
// before it under CompareLabels. Changes nothing.
void WarnDuplicateLabels();
// Returns 1 when frameIndex holds the index that ideName's index file
// holds, read back whole and matching text: a file stale by its stamp is
// rebuilt first, and one current by its stamp that does not match text is
// rebuilt once. 0 when there is no index file (silently, nothing changed);
// when a needed rebuild returns 0, for a text without frames too ("Could
// not generate frame index file" box; frameIndex as BuildFrameIndex left
// it); or when the file does not read back whole or does not match
// (FrameCount 0). ScanPosition stands where a build or the check against
// text left it; the rest of the scanner's state is as it was.
int LoadFrameIndexFile(char* text, const char* ideName);
// True when the index file must be rebuilt: its DOS stamp differs from the
// IDE file's and it is writable, or it is read-only (or system) and not
// later; and when a stamp or the index file's attributes cannot be read.
bool IndexFileIsStale(const char* ideName, const char* indexName);
// Gives the index file the IDE file's DOS date and time. When those cannot
// be read, the "SetTimeStamp getftime error" box is shown and the index
// file keeps its stamp, as it does silently when it cannot be opened.
void SetTimeStamp(const char* ideName, const char* indexName);
// The index file's name for an IDE file's name (never cut).
std::string IndexFileName(const char* ideName);

// Makes name the current document. name is the caller's writable buffer;
// it is normalised in place (lower case, '/' separators), on failure too.
// The file, and its index file beside it, are the ones the name stands for
// from the directory current when the call begins; the document's drive and
// directory become current. A document loaded before from the very same
// files, whose index file is still current, is served from memory.
// Returns 1 with document and frameIndex the file's, ScanPosition on the
// first byte of DocumentText and no LastTagStart (the last one lay in
// another text). Returns 0 when the drive, the directory or the
// file cannot be had (the previous document, its index and ScanPosition
// kept; only the drive or directory may have changed), or later when the
// text cannot be read whole or no index can be had (then neither the text
// nor the index nor ScanPosition may be used until a load succeeds). Either
// way the scanner's tables, opener and buffers are as they were.
int LoadIdeFile(char* name);

// The first record in stored order whose number + 1 is n, or nullptr.
const FrameIndexRecord* GetFrameRecord(const FrameIndexRecord* index, int count, int n);
// 1 when reference ("#" and a frame number, or a label in any case, of
// which LabelCompareLength characters count) names one of the count
// records of index; 0 otherwise, also for nullptr.
int FindFrame(const char* reference, const FrameIndexRecord* index, int count);
// The first record equal to key among count records of size bytes sorted
// by compare, or nullptr.
const void* SearchRecords(const void* key, const void* records, win::DWORD count, win::DWORD size,
                          int (*compare)(const void*, const void*));

// Releases every document and index (tests, and the end of the program).
void ResetFrameIndex();

}  // namespace frameindex
