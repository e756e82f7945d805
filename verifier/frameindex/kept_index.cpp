// The kept indexes of the documents loaded so far.
#include "verifier/frameindex/kept_index.h"

#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

#include "platform/files.h"
#include "platform/names.h"
#include "verifier/frameindex/document_source.h"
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

struct KeptIndexes {
  std::unordered_map<FileKey, KeptIndex, FileKeyHash> byFile;
  std::size_t recordBytes = 0;
};
KeptIndexes kept;

FileKey KeyOf(const FileStamp& stamp) { return FileKey{stamp.file.device, stamp.file.inode}; }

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
// every reference into them; the files themselves are still stamped anew
// each time.
struct FullNameAnswer {
  std::string name;
  std::string directory;
  std::string full;
};
constexpr unsigned FullNameAnswersKept = 4;
FullNameAnswer fullNameAnswers[FullNameAnswersKept];
unsigned fullNameAnswersMade = 0;

const std::string& FullNameOf(const char* name) {
  static const std::string none;
  if (name == nullptr || *name == '\0') return none;
  const std::string directory = win::CurrentDirectory();
  const unsigned filled =
      fullNameAnswersMade < FullNameAnswersKept ? fullNameAnswersMade : FullNameAnswersKept;
  for (unsigned i = 0; i < filled; ++i) {
    const FullNameAnswer& answer = fullNameAnswers[i];
    if (answer.name == name && answer.directory == directory) return answer.full;
  }
  FullNameAnswer& answer = fullNameAnswers[fullNameAnswersMade++ % FullNameAnswersKept];
  answer.name = name;
  answer.directory = directory;
  answer.full = MakeFullName(name);
  return answer.full;
}

// Whether the IDE file and the index file that fullName stands for now are
// exactly ideFile and indexFile.
bool SameFiles(const std::string& fullName, const FileStamp& ideFile, const FileStamp& indexFile) {
  if (!ideFile.known || !(StampOf(fullName.c_str()) == ideFile)) return false;
  return StampOf(IndexFileName(fullName.c_str()).c_str()) == indexFile;
}

}  // namespace

void KeepIndexOf(const CachedDocument& loaded) {
  if (SourceInUse() || !loaded.kept || !loaded.ideFile.known) return;
  const std::size_t bytes = static_cast<std::size_t>(loaded.count) * RecordSize;
  std::unique_ptr<FrameIndexRecord[]> records;
  if (loaded.count > 0) {
    records.reset(new (std::nothrow) FrameIndexRecord[static_cast<std::size_t>(loaded.count)]);
    if (!records) return;
    std::memcpy(records.get(), loaded.records.get(), bytes);
  }
  const FileKey key = KeyOf(loaded.ideFile);
  auto old = kept.byFile.find(key);
  if (old != kept.byFile.end()) {
    kept.recordBytes -= static_cast<std::size_t>(old->second.count) * RecordSize;
    kept.byFile.erase(old);
  }
  if (kept.recordBytes + bytes > KeptRecordBytesLimit) ForgetKeptIndexes();
  KeptIndex& entry = kept.byFile[key];
  entry.ideFile = loaded.ideFile;
  entry.indexFile = loaded.indexFile;
  entry.records = std::move(records);
  entry.count = loaded.count;
  entry.labelCompareLength = loaded.labelCompareLength;
  kept.recordBytes += bytes;
}

const KeptIndex* KeptIndexFor(const char* name) {
  if (SourceInUse() || kept.byFile.empty()) return nullptr;
  const std::string& full = FullNameOf(name);
  if (full.empty()) return nullptr;
  const FileStamp ideFile = StampOf(full.c_str());
  if (!ideFile.known) return nullptr;
  auto it = kept.byFile.find(KeyOf(ideFile));
  if (it == kept.byFile.end() || !(it->second.ideFile == ideFile)) return nullptr;
  if (!(StampOf(IndexFileName(full.c_str()).c_str()) == it->second.indexFile)) return nullptr;
  return &it->second;
}

// FindFrame compares labels over the current LabelCompareLength: for the
// moment of the lookup it is the kept index's, as after its load.
int FindFrameInKeptIndex(const KeptIndex& index, const char* reference) {
  const int current = frameIndex.LabelCompareLength;
  frameIndex.LabelCompareLength = index.labelCompareLength;
  const int found = FindFrame(reference, index.records.get(), index.count);
  frameIndex.LabelCompareLength = current;
  return found;
}

bool CurrentDocumentIs(const char* name) {
  if (SourceInUse() || documentCache.current < 0) return false;
  const CachedDocument& slot = documentCache.slots[documentCache.current];
  if (!slot.kept || document.DocumentText != slot.text.data()) return false;
  const FrameIndexRecord* records = slot.records ? slot.records.get() : frameIndex.FrameIndexBlock;
  if (frameIndex.FrameIndex != records || frameIndex.FrameCount != slot.count ||
      frameIndex.LabelCompareLength != slot.labelCompareLength)
    return false;
  const std::string& full = FullNameOf(name);
  return !full.empty() && SameFiles(full, slot.ideFile, slot.indexFile);
}

void ForgetKeptIndexes() {
  kept.byFile.clear();
  kept.recordBytes = 0;
}

}  // namespace frameindex
