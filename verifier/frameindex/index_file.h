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

// Replaces indexName by an FRM3 file holding count records, through a new
// file renamed over it (its mode kept). Returns 1 when the whole file is in
// place, 0 when it could not be created or written whole, when an existing
// file there may not be replaced, or when the name is a symbolic link; the
// file at indexName (or its absence) is then as it was.
// With stamp, the new file carries those DOS words as its modification
// time before it is renamed into place, so that the index is never seen
// with the stamp of its writing; one that cannot be set leaves that stamp,
// as SetTimeStamp leaves it.
struct IndexStamp {
  win::WORD date = 0;
  win::WORD time = 0;
};
int WriteIndexFile(const char* indexName, const FrameIndexRecord* records, int count,
                   const IndexStamp* stamp = nullptr);

// SetTimeStamp in its two halves, for a build that stamps the new index
// file before it is in place: the IDE file's words (1, or 0 with the words
// as far as they were read), and the box shown when they could not be read.
int ReadIdeStamp(const char* ideName, IndexStamp* stamp);
void ShowStampReadError(const IndexStamp& stamp);

// True when the records in frameIndex are text's index as far as one tag
// read a frame can tell: read with '<' from each record's offset, a FRAME
// start tag begins there whose LABEL is the record's label over
// LabelCompareLength characters, ignoring ASCII case; the numbers run from
// 0 to FrameCount - 1 and ascend with the offsets; and no FRAME start tag
// follows the last one. The scanner's state is as it was, but for its
// cursor. text holds length bytes and a NUL.
bool IndexMatchesText(const char* text, win::DWORD length);
// True when the records in frameIndex are byte for byte those that the
// last build made from text, and reading text for that build showed no
// box: IndexMatchesText would then be true and show none. Answers once for
// each build; only to be asked right after the build.
bool IndexIsCleanBuildOf(const char* text);
// Forgets the last build, so that no later question is answered from it.
void ForgetCleanBuild();

// LoadFrameIndexFile for the read-back after the caller's own build: an
// index that does not match the text is not built yet again (0).
int ReadBackFrameIndexFile(char* text, const char* ideName);

// True when there is no file at indexName, or the file there is one that a
// build may overwrite: writable, and an FRM3 file (torn ones included),
// shorter than a header, or exactly as long as an older index of its count.
bool IndexFileMayBeReplaced(const char* indexName);

}  // namespace frameindex
