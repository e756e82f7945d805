// The kept indexes of the documents loaded so far.
#include "verifier/frameindex/kept_index.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/files.h"
#include "platform/names.h"
#include "verifier/frameindex/document_source.h"
#include "verifier/frameindex/frame_lookup.h"
#include "verifier/frameindex/index_directory.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/shared_kept_indexes.h"
#include "verifier/support/support.h"

namespace frameindex {

namespace {

// An IDE file by identity: one entry a file, whatever name led to it.
struct FileKey {
  unsigned long long device;
  unsigned long long inode;
  bool operator==(const FileKey& o) const { return device == o.device && inode == o.inode; }
};
struct FileKeyHash {
  std::size_t operator()(const FileKey& k) const {
    return std::hash<unsigned long long>()(k.inode * 0x9E3779B97F4A7C15ull ^ k.device);
  }
};

// Past this many bytes of records everything is forgotten at once: the
// kept indexes only save loads, so forgetting is always safe.
constexpr std::size_t KeptRecordBytesLimit = 32u << 20;
// The number and label slots of the kept indexes take no more than this
// together; past it the indexes that have none yet are walked and
// searched, as without memory for them.
constexpr std::size_t KeptSlotBytesLimit = 16u << 20;

struct KeptIndexes {
  std::unordered_map<FileKey, KeptIndex, FileKeyHash> byFile;
  std::size_t recordBytes = 0;
  std::size_t slotBytes = 0;
};
KeptIndexes kept;

FileKey KeyOf(const FileStamp& stamp) { return FileKey{stamp.file.device, stamp.file.inode}; }

std::size_t SlotBytesOf(const KeptIndex& index) {
  return static_cast<std::size_t>(index.numbers.size) * sizeof(std::int32_t) +
         (index.labels.slot ? static_cast<std::size_t>(index.labels.size) * sizeof(FrameLabelSlot)
                            : 0);
}

bool SourceInUse() { return documentSource.overlay || documentSource.indexInMemory; }

// The name LoadIdeFile opens and stamps for name: normalised, and made full
// against the current directory unless it stands on its own. Empty for a
// name whose meaning a drive's current directory decides, which the load
// sees only after it changed drives.
std::string MakeFullName(const char* name) {
  std::string buffer(name);
  app::NormalizeFileName(buffer.data());
  buffer.resize(std::strlen(buffer.c_str()));
  std::string full = win::names::IsAnchored(buffer) ? buffer : win::FullPath(buffer.c_str());
  const bool rooted = !full.empty() && full[0] == '/';
  const bool driveRooted =
      win::names::DriveLetter(full) != 0 && full.size() > 2 && full[2] == '/';
  return rooted || driveRooted ? full : std::string();
}

// The full name is made from the name and the current directory's text
// alone, without looking at any file, so an answer given before for the
// same two is the answer now. A walk asks about the same few documents for
// every reference into them, and about the document being verified for
// its reload: room for more than a run names keeps them all. The files
// themselves are still stamped anew each time.
//
// The index file's name is made from the full name alone too while index
// files lie beside their documents, and is then kept with the answer; in a
// directory of their own it depends on how the name resolves on disk, and
// is made anew each time.
struct FullNameAnswer {
  std::string name;
  std::string directory;
  std::string full;
  std::string indexName;  // while indexNameMade
  bool indexNameMade = false;
};
constexpr unsigned FullNameAnswersKept = 16;
FullNameAnswer fullNameAnswers[FullNameAnswersKept];
unsigned fullNameAnswersMade = 0;

bool Same(const std::string& known, std::string_view text) {
  return known.size() == text.size() && std::memcmp(known.data(), text.data(), text.size()) == 0;
}

// The answer for name from the current directory, which lives until the
// next call; nullptr for no name.
FullNameAnswer* FullNameOf(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  const std::string_view asked(name);
  const std::string directory = win::CurrentDirectory();
  const unsigned filled =
      fullNameAnswersMade < FullNameAnswersKept ? fullNameAnswersMade : FullNameAnswersKept;
  for (unsigned i = 0; i < filled; ++i) {
    FullNameAnswer& answer = fullNameAnswers[i];
    if (Same(answer.name, asked) && Same(answer.directory, directory)) return &answer;
  }
  FullNameAnswer& answer = fullNameAnswers[fullNameAnswersMade++ % FullNameAnswersKept];
  answer.name.assign(asked);
  answer.directory = directory;
  answer.full = MakeFullName(name);
  answer.indexNameMade = false;
  return &answer;
}

// IndexFileName(answer.full); scratch holds it when it cannot be kept.
const std::string& IndexNameOf(FullNameAnswer& answer, std::string& scratch) {
  if (!IndexDirectory().empty()) {
    scratch = IndexFileName(answer.full.c_str());
    return scratch;
  }
  if (!answer.indexNameMade) {
    answer.indexName = IndexFileName(answer.full.c_str());
    answer.indexNameMade = true;
  }
  return answer.indexName;
}

// Whether the IDE file and the index file that answer's full name stands
// for now are exactly ideFile and indexFile.
bool SameFiles(FullNameAnswer& answer, const FileStamp& ideFile, const FileStamp& indexFile) {
  if (!ideFile.known || !(StampOf(answer.full.c_str()) == ideFile)) return false;
  std::string scratch;
  return StampOf(IndexNameOf(answer, scratch).c_str()) == indexFile;
}

// The slots FindFrame would use after a load of the document, derived at
// the first look-up that needs them.
void PrepareNumbers(const KeptIndex& index) {
  if (index.numbersTried) return;
  index.numbersTried = true;
  FrameNumberSlots numbers = DeriveFrameNumberSlots(index.records.get(), index.count);
  const std::size_t bytes = static_cast<std::size_t>(numbers.size) * sizeof(std::int32_t);
  if (!numbers.slot || kept.slotBytes + bytes > KeptSlotBytesLimit) return;
  index.numbers = std::move(numbers);
  kept.slotBytes += bytes;
}

void PrepareLabels(const KeptIndex& index) {
  if (index.labelsTried) return;
  index.labelsTried = true;
  const std::size_t bytes = FrameLabelSlotBytes(index.count);
  if (kept.slotBytes + bytes > KeptSlotBytesLimit) return;
  index.labels = DeriveFrameLabelSlots(index.records.get(), index.count, index.labelCompareLength);
  if (index.labels.slot) kept.slotBytes += bytes;
}

// Records an index kept from exactly these files, replacing what was kept
// for an earlier state of its IDE file; nullptr without memory.
KeptIndex* Keep(const FileStamp& ideFile, const FileStamp& indexFile,
                const FrameIndexRecord* from, int count, int labelCompareLength) {
  const std::size_t bytes = static_cast<std::size_t>(count) * RecordSize;
  std::unique_ptr<FrameIndexRecord[]> records;
  if (count > 0) {
    records.reset(new (std::nothrow) FrameIndexRecord[static_cast<std::size_t>(count)]);
    if (!records) return nullptr;
    std::memcpy(records.get(), from, bytes);
  }
  const FileKey key = KeyOf(ideFile);
  auto old = kept.byFile.find(key);
  if (old != kept.byFile.end()) {
    kept.recordBytes -= static_cast<std::size_t>(old->second.count) * RecordSize;
    kept.slotBytes -= SlotBytesOf(old->second);
    kept.byFile.erase(old);
  }
  if (kept.recordBytes + bytes > KeptRecordBytesLimit) ForgetKeptIndexes();
  KeptIndex& entry = kept.byFile[key];
  entry.ideFile = ideFile;
  entry.indexFile = indexFile;
  entry.records = std::move(records);
  entry.count = static_cast<std::int16_t>(count);
  entry.labelCompareLength = labelCompareLength;
  kept.recordBytes += bytes;
  return &entry;
}

// The kept index of the IDE file in exactly the state of its stamp: this
// process's own, or one another worker shared, taken as its own.
const KeptIndex* KeptOf(const FileStamp& ideFile) {
  auto it = kept.byFile.find(KeyOf(ideFile));
  if (it != kept.byFile.end() && it->second.ideFile == ideFile) return &it->second;
  SharedKeptIndex shared;
  if (!FindSharedKeptIndex(ideFile, &shared)) return nullptr;
  return Keep(shared.ideFile, shared.indexFile, shared.records, shared.count,
              shared.labelCompareLength);
}

}  // namespace

void KeepIndexOf(const CachedDocument& loaded) {
  if (SourceInUse() || !loaded.kept || !loaded.ideFile.known) return;
  Keep(loaded.ideFile, loaded.indexFile, loaded.records.get(), loaded.count,
       loaded.labelCompareLength);
}

void ShareKeptIndexOf(const FileStamp& ideFile) {
  if (SourceInUse()) return;
  auto it = kept.byFile.find(KeyOf(ideFile));
  if (it == kept.byFile.end() || !(it->second.ideFile == ideFile)) return;
  const KeptIndex& index = it->second;
  ShareKeptIndex(index.ideFile, index.indexFile, index.records.get(), index.count,
                 index.labelCompareLength);
}

const KeptIndex* KeptIndexFor(const char* name) {
  if (SourceInUse() || (kept.byFile.empty() && !SharingKeptIndexes())) return nullptr;
  FullNameAnswer* answer = FullNameOf(name);
  if (answer == nullptr || answer->full.empty()) return nullptr;
  const FileStamp ideFile = StampOf(answer->full.c_str());
  if (!ideFile.known) return nullptr;
  const KeptIndex* index = KeptOf(ideFile);
  if (index == nullptr) return nullptr;
  std::string scratch;
  if (!(StampOf(IndexNameOf(*answer, scratch).c_str()) == index->indexFile)) return nullptr;
  return index;
}

const KeptIndex* KeptIndexOfFiles(const FileStamp& ideFile, const std::string& indexName) {
  if (SourceInUse() || !ideFile.known) return nullptr;
  const KeptIndex* index = KeptOf(ideFile);
  if (index == nullptr || !(StampOf(indexName.c_str()) == index->indexFile)) return nullptr;
  return index;
}

int ReadKeptIndex(const KeptIndex& index) {
  if (!EnsureFrameIndex()) return 0;
  ForgetFrameNumberTable();
  ForgetFrameLabelTable();
  ForgetCleanBuild();
  if (!ReserveFrameIndex(index.count)) return 0;
  if (index.count > 0)
    std::memcpy(frameIndex.FrameIndex, index.records.get(),
                static_cast<std::size_t>(index.count) * RecordSize);
  frameIndex.FrameCount = index.count;
  frameIndex.LabelCompareLength = index.labelCompareLength;
  DeriveFrameNumberTable();
  return 1;
}

int FindFrameInKeptIndex(const KeptIndex& index, const char* reference) {
  if (reference == nullptr) return 0;
  if (reference[0] == '#')
    PrepareNumbers(index);
  else
    PrepareLabels(index);
  return FindFrameWithSlots(reference, index.records.get(), index.count, index.labelCompareLength,
                            index.numbers, index.labels);
}

bool CurrentDocumentIs(const char* name) {
  if (SourceInUse() || documentCache.current < 0) return false;
  const CachedDocument& slot = documentCache.slots[documentCache.current];
  if (!slot.kept || document.DocumentText != slot.text.data()) return false;
  const FrameIndexRecord* records = slot.records ? slot.records.get() : frameIndex.FrameIndexBlock;
  if (frameIndex.FrameIndex != records || frameIndex.FrameCount != slot.count ||
      frameIndex.LabelCompareLength != slot.labelCompareLength)
    return false;
  FullNameAnswer* answer = FullNameOf(name);
  return answer != nullptr && !answer->full.empty() &&
         SameFiles(*answer, slot.ideFile, slot.indexFile);
}

void ForgetKeptIndexes() {
  kept.byFile.clear();
  kept.recordBytes = 0;
  kept.slotBytes = 0;
}

}  // namespace frameindex
