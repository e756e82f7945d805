// Kept indexes that the workers of one parallel command share.
#pragma once
#include <cstdint>

#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// Each worker keeps the indexes of the documents it looked into; without a
// share, a document that n workers refer into was read and checked against
// its text n times. A kept index is shared only from a load that built
// nothing and showed no box: taking it in another worker then stands for a
// load that would show nothing there either, wherever the serial command
// would have made it. Entries are written whole before they are published
// and never change after, so a reader needs no lock.

// Made before the workers are forked, so that all of them map it; false
// without the memory, and the workers then merely load for themselves.
bool StartSharedKeptIndexes();
// Unmapped by the process that made it.
void EndSharedKeptIndexes();
bool SharingKeptIndexes();

// Publishes an index kept from exactly these files; nothing when no share
// is made, when it is full, or when an entry of that very state is there.
void ShareKeptIndex(const FileStamp& ideFile, const FileStamp& indexFile,
                    const FrameIndexRecord* records, int count, int labelCompareLength);

// A shared entry of the IDE file in exactly the state given.
struct SharedKeptIndex {
  FileStamp ideFile;
  FileStamp indexFile;
  const FrameIndexRecord* records = nullptr;
  int count = 0;
  int labelCompareLength = LabelLimit;
};
bool FindSharedKeptIndex(const FileStamp& ideFile, SharedKeptIndex* found);

}  // namespace frameindex
