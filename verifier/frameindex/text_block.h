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
  void Free();

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

}  // namespace frameindex
