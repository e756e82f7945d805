// Text blocks of every kind (heap, mapped, on huge pages) hold the size
// asked for, zero-filled and writable.
#include "verifier/frameindex/text_block.h"

#include <algorithm>
#include <cstddef>

#include <gtest/gtest.h>

namespace frameindex {
namespace {

TEST(TextBlockTest, EveryKindOfBlockIsZeroFilledAndWholeAfterReuse) {
  constexpr std::size_t MB = std::size_t{1} << 20;
  // Each size twice: the second block may take the memory the first one left.
  const std::size_t sizes[] = {1,  4096,   4096,       MB - 1, MB - 1, MB,
                               MB, MB + 1, 4 * MB + 3, 8 * MB, 8 * MB, 9 * MB + 5};
  TextBlock block;
  for (std::size_t bytes : sizes) {
    ASSERT_TRUE(block.Allocate(bytes)) << bytes;
    ASSERT_GE(block.capacity(), bytes);
    const char* data = block.data();
    EXPECT_TRUE(std::all_of(data, data + block.capacity(), [](char c) { return c == 0; }))
        << bytes;
    // Written to its last byte, so that a reuse of the memory shows.
    std::fill(block.data(), block.data() + block.capacity(), 'x');
  }
  TextBlock moved = std::move(block);
  EXPECT_FALSE(block);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved.data()[moved.capacity() - 1], 'x');
}

}  // namespace
}  // namespace frameindex
