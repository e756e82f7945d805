// The shared kept indexes, in anonymous shared memory: an open-addressed
// table of places, each set once by a compare-and-swap, and the entries
// themselves in an area handed out by an atomic count.
#include "verifier/frameindex/shared_kept_indexes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace frameindex {

namespace {

constexpr std::size_t SlotCount = std::size_t{1} << 15;  // a power of two
// Room for the records of tens of thousands of documents of a set; pages
// never written cost nothing.
constexpr std::size_t AreaBytes = std::size_t{64} << 20;

struct EntryHead {
  FileStamp ideFile;
  FileStamp indexFile;
  std::int32_t count;
  std::int32_t labelCompareLength;
};

struct Shared {
  std::uint64_t used;  // bytes of the area handed out
  std::uint64_t slots[SlotCount];  // an entry's offset in the area + 1; 0 for none
  alignas(64) unsigned char area[AreaBytes];
};

Shared* shared = nullptr;
pid_t owner = 0;

std::size_t HomeOf(const win::FileIdentity& file) {
  std::uint64_t h = (file.inode * 0x9E3779B97F4A7C15ull) ^ (file.device * 0xBF58476D1CE4E5B9ull);
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (SlotCount - 1);
}

const EntryHead* EntryAt(std::uint64_t place) {
  return reinterpret_cast<const EntryHead*>(shared->area + (place - 1));
}

static_assert(sizeof(EntryHead) % alignof(EntryHead) == 0);

}  // namespace

bool StartSharedKeptIndexes() {
  if (shared != nullptr) return true;
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  shared = static_cast<Shared*>(memory);
  owner = getpid();
  return true;
}

void EndSharedKeptIndexes() {
  if (shared == nullptr || getpid() != owner) return;
  munmap(shared, sizeof(Shared));
  shared = nullptr;
}

bool SharingKeptIndexes() { return shared != nullptr; }

void ShareKeptIndex(const FileStamp& ideFile, const FileStamp& indexFile,
                    const FrameIndexRecord* records, int count, int labelCompareLength) {
  if (shared == nullptr || !ideFile.known || !ideFile.settled || !indexFile.known || count < 0)
    return;
  const std::size_t recordBytes = static_cast<std::size_t>(count) * sizeof(FrameIndexRecord);
  const std::size_t bytes = (sizeof(EntryHead) + recordBytes + 63) / 64 * 64;
  const std::uint64_t at = __atomic_fetch_add(&shared->used, bytes, __ATOMIC_RELAXED);
  if (at + bytes > AreaBytes) return;  // full: the workers load for themselves
  EntryHead head{ideFile, indexFile, count, labelCompareLength};
  std::memcpy(shared->area + at, &head, sizeof head);
  if (recordBytes > 0) std::memcpy(shared->area + at + sizeof head, records, recordBytes);
  const std::uint64_t place = at + 1;
  // The entry of the same IDE file is replaced: only its latest state can
  // still be the file's.
  for (std::size_t i = HomeOf(ideFile.file), n = 0; n < SlotCount; i = (i + 1) & (SlotCount - 1), ++n) {
    std::uint64_t seen = __atomic_load_n(&shared->slots[i], __ATOMIC_ACQUIRE);
    for (;;) {
      if (seen != 0 && !EntryAt(seen)->ideFile.SameFile(ideFile)) break;
      if (seen != 0 && EntryAt(seen)->ideFile == ideFile && EntryAt(seen)->indexFile == indexFile)
        return;  // the very state is there
      if (__atomic_compare_exchange_n(&shared->slots[i], &seen, place, false, __ATOMIC_RELEASE,
                                      __ATOMIC_ACQUIRE))
        return;
    }
  }
}

bool FindSharedKeptIndex(const FileStamp& ideFile, SharedKeptIndex* found) {
  if (shared == nullptr || !ideFile.known) return false;
  for (std::size_t i = HomeOf(ideFile.file), n = 0; n < SlotCount; i = (i + 1) & (SlotCount - 1), ++n) {
    const std::uint64_t place = __atomic_load_n(&shared->slots[i], __ATOMIC_ACQUIRE);
    if (place == 0) return false;
    const EntryHead* head = EntryAt(place);
    if (!head->ideFile.SameFile(ideFile)) continue;
    if (!(head->ideFile == ideFile)) return false;
    found->ideFile = head->ideFile;
    found->indexFile = head->indexFile;
    found->records = reinterpret_cast<const FrameIndexRecord*>(head + 1);
    found->count = head->count;
    found->labelCompareLength = head->labelCompareLength;
    return true;
  }
  return false;
}

}  // namespace frameindex
