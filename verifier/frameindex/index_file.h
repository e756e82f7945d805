// The frame index file as bytes: reading either format into the FrameIndex
// block, writing the FRM3 form, and telling whether a file may be replaced.
#pragma once
#include "platform/types.h"
#include "verifier/frameindex/frameindex.h"

namespace frameindex {

// Reads indexName into frameIndex (records, FrameCount, LabelCompareLength)
// and derives the number table. A record must name a place within a text of
// textLength bytes. Returns 1, or 0 when the file cannot be read or is not a
// whole, well-formed index; FrameCount is then 0.
int ReadIndexFile(const char* indexName, win::DWORD textLength);

// Replaces indexName by an FRM3 file holding count records. Returns 1 when
// it was created (short writes show at the read-back), 0 when it could not
// be created or an existing file there may not be replaced (it is then left
// as it was).
int WriteIndexFile(const char* indexName, const FrameIndexRecord* records, int count);

// True when there is no file at indexName, or the file there is one that a
// build may overwrite: writable, and an FRM3 file (torn ones included),
// shorter than a header, or exactly as long as an older index of its count.
bool IndexFileMayBeReplaced(const char* indexName);

}  // namespace frameindex
