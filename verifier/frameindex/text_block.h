// The memory block that holds a document's text.
#pragma once
#include <cstddef>
#include <utility>

namespace frameindex {

// A zero-filled block of at least the size asked for, owned alone. Large
// blocks are mapped on huge pages where the system offers them: a 64 MB
// text then costs 32 page faults to fill instead of 16,384.
class TextBlock {
 public:
  TextBlock() = default;
  ~TextBlock() { Free(); }
  TextBlock(TextBlock&& other) noexcept { *this = std::move(other); }
  TextBlock& operator=(TextBlock&& other) noexcept;
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  // Replaces the block by a zero-filled one of at least bytes; false (and
  // no block) without memory.
  bool Allocate(std::size_t bytes);
  // As Allocate, but a block from the heap keeps whatever its memory held:
  // for a caller that writes every byte it reads at once (a file's text),
  // to whom a clearing pass first is a second pass over the memory.
  bool AllocateUncleared(std::size_t bytes);
  // Replaces the block by a private copy-on-write mapping of the first
  // length bytes of the regular file open on fd, followed by zeros (a NUL
  // at length at least): the text is then the system's cached copy of the
  // file, neither cleared nor copied. A page the file loses while mapped
  // reads as zeros (see GuardMappedText). False, and no block, when the
  // file cannot be mapped.
  bool MapFile(int fd, std::size_t length);
  void Free();

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Whether another text may be written into the block: a file's mapping
  // is that file's alone.
  bool reusable() const { return kind_ != Kind::File; }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  enum class Kind { Heap, Anonymous, File };
  Kind kind_ = Kind::Heap;
};

// A thread that reads a document's text apart from the one that loaded it
// (one that writes the table of its lines): before the block that holds
// the text is freed or written again, `done` is called, and it returns once
// the reader is finished with the bytes. One text is watched at a time;
// watching another forgets the first without calling its done. A plain
// function, so that the watch outlives every object at the program's end.
void WatchTextReader(const char* text, void (*done)());
// The watched reader is done with whatever lies in [data, data + size).
void StopTextReader(const char* data, std::size_t size);

}  // namespace frameindex
