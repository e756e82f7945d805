// The cache of loaded documents.
#include "verifier/frameindex/document_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"
#include "verifier/frameindex/frame_labels.h"
#include "verifier/frameindex/frame_numbers.h"
#include "verifier/frameindex/kept_index.h"

namespace frameindex {

DocumentCache documentCache;

namespace {

// A document being served is freed only once a load has released it, but
// FrameIndex and the tables may still point at its records: they go
// back to the block, whose records then hold no meaning, as after a failed
// load. The block holds at least as many records as any kept copy.
void Free(CachedDocument& slot) {
  const FrameIndexRecord* records = slot.records.get();
  if (records != nullptr) {
    if (frameNumbers.records == records) ForgetFrameNumberTable();
    if (frameLabels.records == records) ForgetFrameLabelTable();
    if (frameIndex.FrameIndex == records) {
      frameIndex.FrameIndex = frameIndex.FrameIndexBlock;
      if (frameIndex.FrameCount > frameIndex.FrameIndexCapacity) frameIndex.FrameCount = 0;
    }
  }
  slot = CachedDocument{};
}

bool IsCurrent(const CachedDocument& slot) {
  return documentCache.current >= 0 && &documentCache.slots[documentCache.current] == &slot;
}

void Touch(CachedDocument& slot) { slot.lastUse = ++documentCache.clock; }

void Recycle(TextBlock&& block);

// Evicts the least recently used kept documents (never the current one)
// until the others number and weigh no more than the bounds allow.
void Trim() {
  for (;;) {
    int others = 0;
    unsigned long long text = 0;
    CachedDocument* oldest = nullptr;
    for (CachedDocument& slot : documentCache.slots) {
      if (!slot.kept || IsCurrent(slot)) continue;
      ++others;
      text += slot.length;
      if (oldest == nullptr || slot.lastUse < oldest->lastUse) oldest = &slot;
    }
    if (oldest == nullptr || (others <= CachedDocumentLimit && text <= CachedTextLimit)) return;
    Recycle(std::move(oldest->text));
    Free(*oldest);
  }
}

void ClearDocument() {
  documentCache.current = -1;
  document.DocumentText = nullptr;
  document.DocumentLength = 0;
}

}  // namespace

FileStamp StampOf(const char* name) {
  FileStamp stamp;
  struct stat st;
  bool found = false;
  if (name == nullptr || !win::names::Status(name, &st, &found) || !found) return stamp;
  timespec seenAt{};
  clock_gettime(CLOCK_REALTIME, &seenAt);
  stamp.known = true;
  stamp.file = win::IdentityOf(st);
  stamp.settled = !stamp.file.MayRepeat(seenAt);
  return stamp;
}

CachedDocument* FindKeptDocument(const FileStamp& ideFile) {
  if (!ideFile.known) return nullptr;
  for (CachedDocument& slot : documentCache.slots)
    if (slot.kept && slot.ideFile == ideFile) return &slot;
  return nullptr;
}

int ServeKeptDocument(CachedDocument* kept) {
  if (!EnsureFrameIndex()) return 0;
  if (documentCache.current >= 0 && !IsCurrent(*kept)) {
    CachedDocument& previous = documentCache.slots[documentCache.current];
    if (!previous.kept) Free(previous);
  }
  // A document without frames has no records of its own; the block stands
  // in, so that FrameIndex always points at memory.
  FrameIndexRecord* records = kept->records ? kept->records.get() : frameIndex.FrameIndexBlock;
  frameIndex.FrameIndex = records;
  frameIndex.FrameCount = kept->count;
  frameIndex.LabelCompareLength = kept->labelCompareLength;
  UseFrameNumberSlots(kept->numbers, records, kept->count);
  if (kept->labelsTried)
    UseFrameLabelSlots(kept->labels, records, kept->count, kept->labelCompareLength);
  else
    ForgetFrameLabelTable();
  documentCache.current = static_cast<int>(kept - documentCache.slots);
  document.DocumentText = kept->text.data();
  document.DocumentLength = kept->length;
  Touch(*kept);
  return 1;
}

namespace {

// Text blocks from here on are mapped, not taken from the heap, and are
// never kept as spares.
constexpr std::size_t SparesBelow = std::size_t{1} << 20;

// A released block serves a new text that fills at least half of it.
bool Fits(const TextBlock& block, std::size_t bytes) {
  return block && block.reusable() && block.capacity() >= bytes && block.capacity() / 2 <= bytes;
}

// The smallest spare block a text of `bytes` fits, taken out of the spares;
// an empty block when none does.
TextBlock TakeSpare(std::size_t bytes) {
  TextBlock* best = nullptr;
  for (TextBlock& spare : documentCache.spares)
    if (Fits(spare, bytes) && (best == nullptr || spare.capacity() < best->capacity()))
      best = &spare;
  return best != nullptr ? std::move(*best) : TextBlock{};
}

void FreeSpares() {
  for (TextBlock& spare : documentCache.spares) spare.Free();
}

CachedDocument* FreeSlot() {
  for (CachedDocument& slot : documentCache.slots)
    if (!slot.text && !slot.kept) return &slot;
  return nullptr;  // Trim leaves one slot free; kept for safety
}

char* MakeCurrent(CachedDocument* free, TextBlock&& block, win::DWORD length,
                  const FileStamp& ideFile) {
  free->text = std::move(block);
  free->length = length;
  free->ideFile = ideFile;
  documentCache.current = static_cast<int>(free - documentCache.slots);
  document.DocumentText = free->text.data();
  document.DocumentLength = length;
  return free->text.data();
}

// A block let go joins the spares in place of an empty one, or of the one
// let go longest ago: the spares keep the sizes of the texts lately loaded.
void Recycle(TextBlock&& block) {
  if (!block || !block.reusable() || block.capacity() >= SparesBelow) {
    block.Free();
    return;
  }
  TextBlock* place = nullptr;
  for (TextBlock& spare : documentCache.spares)
    if (!spare) {
      place = &spare;
      break;
    }
  if (place == nullptr) {
    place = &documentCache.spares[documentCache.nextSpare];
    documentCache.nextSpare = (documentCache.nextSpare + 1) % DocumentCache::SpareLimit;
  }
  *place = std::move(block);
}

}  // namespace

void ReleaseCurrentText(const FileStamp& ideFile) {
  if (documentCache.current >= 0) {
    CachedDocument& previous = documentCache.slots[documentCache.current];
    if (!previous.kept) {
      Recycle(std::move(previous.text));
      Free(previous);
    }
  }
  ClearDocument();
  // The file is about to be read again: an older copy of it is of no use.
  for (CachedDocument& slot : documentCache.slots)
    if (slot.kept && slot.ideFile.SameFile(ideFile)) {
      Recycle(std::move(slot.text));
      Free(slot);
    }
  Trim();
}

char* NewDocumentText(win::DWORD length, const FileStamp& ideFile) {
  const std::size_t bytes = static_cast<std::size_t>(length) + 1;
  CachedDocument* free = FreeSlot();
  if (free == nullptr) return nullptr;
  TextBlock block = TakeSpare(bytes);
  if (Fits(block, bytes))
    StopTextReader(block.data(), block.capacity());  // written again below
  else if (!block.AllocateUncleared(bytes))
    return nullptr;
  block.data()[length] = '\0';
  return MakeCurrent(free, std::move(block), length, ideFile);
}

char* MapDocumentText(int fd, win::DWORD length, const FileStamp& ideFile) {
  CachedDocument* free = FreeSlot();
  if (free == nullptr || length == 0) return nullptr;
  TextBlock block;
  if (!block.MapFile(fd, length)) return nullptr;
  // Cut short or grown since its length was taken: the read, which sees
  // what the file holds now, decides.
  struct stat st;
  if (win::sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(length))
    return nullptr;
  FreeSpares();
  return MakeCurrent(free, std::move(block), length, ideFile);
}

void KeepCurrentDocument(const FileStamp& indexFile) {
  if (documentCache.current < 0) return;
  CachedDocument& slot = documentCache.slots[documentCache.current];
  if (!slot.ideFile.known || !slot.ideFile.settled || !indexFile.known) return;
  const int count = frameIndex.FrameCount;
  std::unique_ptr<FrameIndexRecord[]> records;
  if (count > 0) {
    records.reset(new (std::nothrow) FrameIndexRecord[count]);
    if (!records) return;
    std::memcpy(records.get(), frameIndex.FrameIndex, static_cast<std::size_t>(count) * RecordSize);
  }
  // The tables derived for the block serve the copy as they stand (they
  // hold indexes); they are taken over rather than derived again.
  FrameNumberSlots numbers;
  if (frameNumbers.owned && frameNumbers.records == frameIndex.FrameIndex &&
      frameNumbers.count == count) {
    numbers.slot = std::move(frameNumbers.owned);
    numbers.first = frameNumbers.first;
    numbers.size = frameNumbers.size;
  } else {
    numbers = DeriveFrameNumberSlots(records.get(), count);
  }
  // A label table is taken over when the load already needed one.
  FrameLabelSlots labels;
  const bool labelsTried = FrameLabelTableTried(frameIndex.FrameIndex, count);
  if (labelsTried) {
    labels.slot = std::move(frameLabels.owned);
    labels.size = labels.slot ? frameLabels.size : 0;
  }
  slot.records = std::move(records);
  slot.count = static_cast<std::int16_t>(count);
  slot.labelCompareLength = frameIndex.LabelCompareLength;
  slot.numbers = std::move(numbers);
  slot.labels = std::move(labels);
  slot.labelsTried = labelsTried;
  slot.indexFile = indexFile;
  slot.kept = true;
  ServeKeptDocument(&slot);
  // Outlives the text, which the bounds of this cache may soon evict.
  KeepIndexOf(slot);
  Trim();
}

void PrepareFrameLabelTable(const FrameIndexRecord* records, int count) {
  if (records == nullptr || records != frameIndex.FrameIndex || count != frameIndex.FrameCount ||
      FrameLabelTableTried(records, count))
    return;
  CachedDocument* current =
      documentCache.current >= 0 ? &documentCache.slots[documentCache.current] : nullptr;
  if (current == nullptr || !current->kept || current->records.get() != records ||
      current->labelCompareLength != frameIndex.LabelCompareLength) {
    DeriveFrameLabelTable();
    return;
  }
  if (!current->labelsTried) {
    current->labels = DeriveFrameLabelSlots(records, count, current->labelCompareLength);
    current->labelsTried = true;
  }
  UseFrameLabelSlots(current->labels, records, count, current->labelCompareLength);
}

void ForgetDocuments() {
  ForgetKeptIndexes();
  for (CachedDocument& slot : documentCache.slots) Free(slot);
  FreeSpares();
  documentCache.clock = 0;
  ClearDocument();
}

}  // namespace frameindex
