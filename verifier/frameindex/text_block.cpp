// Text blocks: aligned heap blocks for small texts, mappings for larger
// ones, on huge pages for the largest.
#include "verifier/frameindex/text_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sys.h"
#include "verifier/frameindex/mapped_text_guard.h"

namespace frameindex {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t HugeFrom = std::size_t{2} << 20;
// A fresh mapping is zero already; a heap block would be cleared again.
constexpr std::size_t MappedFrom = std::size_t{1} << 20;
constexpr std::size_t CacheLine = 64;

std::size_t PageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

char* MapPlain(std::size_t length) {
  void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return area == MAP_FAILED ? nullptr : static_cast<char*>(area);
}

// An anonymous mapping (zero-filled) aligned to a huge page, its length a
// multiple of one; the unaligned ends of the reservation are given back.
// Only the first `huge` bytes (whole huge pages) are asked for on huge
// pages: the text's last few bytes and its NUL would otherwise cost a
// whole huge page cleared for them.
char* MapAligned(std::size_t length, std::size_t huge) {
  const std::size_t reserve = length + HugePage;
  void* area = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
  if (aligned > start) ::munmap(area, aligned - start);
  const std::uintptr_t end = start + reserve;
  if (end > aligned + length)
    ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  char* block = reinterpret_cast<char*>(aligned);
  if (huge > 0) ::madvise(block, huge, MADV_HUGEPAGE);  // a hint: without it the block works the same
  return block;
}

}  // namespace

TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = other.data_;
    capacity_ = other.capacity_;
    kind_ = other.kind_;
    other.data_ = nullptr;
    other.capacity_ = 0;
    other.kind_ = Kind::Heap;
  }
  return *this;
}

bool TextBlock::Allocate(std::size_t bytes) {
  if (!AllocateUncleared(bytes)) return false;
  if (kind_ == Kind::Heap) std::memset(data_, 0, capacity_);
  return true;
}

bool TextBlock::AllocateUncleared(std::size_t bytes) {
  Free();
  if (bytes >= MappedFrom) {
    const bool huge = bytes >= HugeFrom;
    const std::size_t unit = huge ? HugePage : PageSize();
    const std::size_t length = (bytes + unit - 1) / unit * unit;
    if (char* block = huge ? MapAligned(length, bytes / HugePage * HugePage) : MapPlain(length)) {
      data_ = block;
      capacity_ = length;
      kind_ = Kind::Anonymous;
      return true;
    }
  }
  // Starting a cache line: the system copies a file into a block several
  // times slower when the block starts elsewhere in one.
  const std::size_t size = bytes > 0 ? bytes : 1;
  void* block = nullptr;
  if (::posix_memalign(&block, CacheLine, size) != 0) return false;
  data_ = static_cast<char*>(block);
  capacity_ = size;
  kind_ = Kind::Heap;
  return true;
}

bool TextBlock::MapFile(int fd, std::size_t length) {
  Free();
  if (length == 0) return false;
  const std::size_t page = PageSize();
  const std::size_t filePart = (length + page - 1) / page * page;
  const std::size_t total = (length + 1 + page - 1) / page * page;
  // Reserved whole first, so that a text that fills its last page still
  // has a zero page behind it for its NUL, where the file has none.
  char* block = MapPlain(total);
  if (block == nullptr) return false;
  void* text = win::sys::Mmap(block, filePart, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED,
                              fd, 0);
  if (text == MAP_FAILED || !GuardMappedText(block, filePart)) {
    win::sys::Munmap(block, total);  // the file's part too, where it was mapped
    return false;
  }
  data_ = block;
  capacity_ = total;
  kind_ = Kind::File;
  return true;
}

namespace {

struct TextReader {
  const char* text = nullptr;
  void (*done)() = nullptr;
};
TextReader textReader;

}  // namespace

void WatchTextReader(const char* text, void (*done)()) { textReader = TextReader{text, done}; }

void StopTextReader(const char* data, std::size_t size) {
  if (textReader.text == nullptr || data == nullptr || textReader.text < data ||
      textReader.text >= data + size)
    return;
  void (*const done)() = textReader.done;
  textReader = TextReader{};
  if (done != nullptr) done();
}

void TextBlock::Free() {
  if (data_ != nullptr) {
    StopTextReader(data_, capacity_);
    if (kind_ == Kind::File) {
      UnguardMappedText(data_);
      win::sys::Munmap(data_, capacity_);
    } else if (kind_ == Kind::Anonymous) {
      ::munmap(data_, capacity_);
    } else {
      std::free(data_);
    }
  }
  data_ = nullptr;
  capacity_ = 0;
  kind_ = Kind::Heap;
}

}  // namespace frameindex
