// The indexes of the documents loaded so far, kept apart from their texts,
// so that a reference into a document that was loaded before from the very
// same files is answered without loading it again. The cache of loaded
// documents holds a few texts; this holds what a lookup needs (the labels
// and the frame numbers) of every document, at a few bytes per frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/frameindex.h"

namespace frameindex {

struct KeptIndex {
  FileStamp ideFile;    // the files the index was loaded from
  FileStamp indexFile;
  std::unique_ptr<FrameIndexRecord[]> records;  // count records as read, nullptr for none
  std::int16_t count = 0;
  int labelCompareLength = LabelLimit;
  // The number and label slots of the records, as the load made or would
  // make them, derived at the first look-up of each kind (a document only
  // kept pays nothing for them); empty when tried without memory for them
  // or past the room all kept indexes share for slots (the records are then
  // walked and searched, with the same answers), and, for the labels, when
  // the records are not in order.
  mutable FrameNumberSlots numbers;
  mutable FrameLabelSlots labels;
  mutable bool numbersTried = false;
  mutable bool labelsTried = false;
};

// Records the index of a document that was just kept, replacing what was
// kept for an earlier state of its IDE file. Nothing is kept while a
// document source stands in for the disk, or without memory for the copy.
void KeepIndexOf(const CachedDocument& kept);

// Shares the kept index of the IDE file in exactly that state with the
// other workers of a parallel command (see shared_kept_indexes.h): for a
// load that built nothing and showed no box.
void ShareKeptIndexOf(const FileStamp& ideFile);

// The kept index of the document that LoadIdeFile(name) would make current
// from the current directory, when the IDE file and the index file that
// name stands for now are exactly the ones the index was loaded from: such
// a load would serve a kept copy, show nothing and build nothing. nullptr
// when a load must run: nothing kept, a file changed, a document source in
// use, or a name that means the current directory of a drive ("c:doc.ide").
// An index another worker shared is taken as this process's own here. The
// pointer lives until the next KeepIndexOf, KeptIndexFor, KeptIndexOfFiles
// or ForgetKeptIndexes.
const KeptIndex* KeptIndexFor(const char* name);

// The kept index of exactly these files: the IDE file in the state its
// stamp gives, and the index file that indexName stands for now in the
// state it was kept in. nullptr otherwise, as for KeptIndexFor.
const KeptIndex* KeptIndexOfFiles(const FileStamp& ideFile, const std::string& indexName);

// Makes the records of kept the frame index, as ReadIndexFile reads them
// from the index file they came from (which has not changed since). 0
// without memory for them, as for a read.
int ReadKeptIndex(const KeptIndex& kept);

// 1 when reference names a frame of kept, exactly as FindFrame answers for
// the same records after a load of that document; 0 otherwise.
int FindFrameInKeptIndex(const KeptIndex& kept, const char* reference);

// Whether LoadIdeFile(name) would make the current document current again
// as it stands: it is a kept copy of exactly the files name stands for now,
// and the frame index in use is its own. A reload then changes nothing.
bool CurrentDocumentIs(const char* name);

// Frees every kept index.
void ForgetKeptIndexes();

}  // namespace frameindex
