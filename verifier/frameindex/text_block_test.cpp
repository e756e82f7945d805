// Text blocks of every kind (heap, mapped, on huge pages) hold the size
// asked for, zero-filled and writable.
#include "verifier/frameindex/text_block.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "platform/sys.h"
#include "platform/test_support.h"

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

// A reader watched on a block's bytes is done before the block is freed,
// whichever way it goes, and a block that holds other bytes leaves it be.
struct WatchedBlock {
  static inline TextBlock* block = nullptr;
  static inline int done = 0;  // 1 a call made while the block still held its bytes
  static void Done() { done += block->data() != nullptr ? 1 : 100; }
};

TEST(TextBlockTest, AWatchedReaderIsDoneBeforeItsBlockIsFreed) {
  TextBlock watched, other;
  ASSERT_TRUE(watched.Allocate(64));
  ASSERT_TRUE(other.Allocate(64));
  WatchedBlock::block = &watched;
  WatchTextReader(watched.data() + 8, &WatchedBlock::Done);
  other.Free();
  EXPECT_EQ(WatchedBlock::done, 0);
  watched = TextBlock{};  // freed by the move that replaces it
  EXPECT_EQ(WatchedBlock::done, 1);
  WatchTextReader(nullptr, nullptr);
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return bytes;
}

// A mapped text holds the file's bytes and a NUL behind them, also when
// they fill their last page; it is writable without the file changing.
TEST(TextBlockTest, AMappedFileHoldsItsBytesThenZerosAndIsWrittenPrivately) {
  win::testing::TempDir dir;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t sizes[] = {1, page - 1, page, 3 * page, (std::size_t{1} << 20) + 5};
  for (std::size_t size : sizes) {
    const std::string path = dir / "doc.ide";
    const std::string bytes = Pattern(size);
    win::testing::WriteFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    TextBlock block;
    ASSERT_TRUE(block.MapFile(fd, size)) << size;
    ::close(fd);
    ASSERT_GT(block.capacity(), size);
    EXPECT_FALSE(block.reusable());
    EXPECT_EQ(std::string(block.data(), size), bytes) << size;
    const char* data = block.data();
    EXPECT_TRUE(std::all_of(data + size, data + block.capacity(), [](char c) { return c == 0; }))
        << size;
    block.data()[0] = '#';
    block.data()[size] = '\0';
    EXPECT_EQ(win::testing::ReadFile(path), bytes) << size;
  }
}

TEST(TextBlockTest, AFailedMapLeavesNoBlock) {
  win::testing::TempDir dir;
  win::testing::WriteFile(dir / "doc.ide", Pattern(10000));
  const int fd = ::open((dir / "doc.ide").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TextBlock block;
  win::sys::FailNth(win::sys::Call::Read, 1, EIO);
  EXPECT_FALSE(block.MapFile(fd, 10000));
  EXPECT_TRUE(win::sys::FaultFired());
  win::sys::Reset();
  EXPECT_FALSE(block);
  ::close(fd);
}

// A file cut short under its mapped text reads as zeros where it lost its
// bytes, instead of ending the program; the bytes it kept are still there.
TEST(TextBlockTest, AMappedFileCutShortReadsZerosWhereItEnded) {
  win::testing::TempDir dir;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = 64 * page + 10;
  const std::string path = dir / "doc.ide";
  const std::string bytes = Pattern(size);
  win::testing::WriteFile(path, bytes);
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  TextBlock block;
  ASSERT_TRUE(block.MapFile(fd, size));
  EXPECT_EQ(block.data()[page], bytes[page]);  // a page the file keeps, seen before the cut
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(8 * page)), 0);
  ::close(fd);
  std::size_t nonZero = 0;
  for (std::size_t i = 8 * page; i < block.capacity(); ++i) nonZero += block.data()[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(std::string(block.data(), 8 * page), bytes.substr(0, 8 * page));
  // A second text is watched as the first was.
  win::testing::WriteFile(path, bytes);
  const int again = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(again, 0);
  TextBlock second;
  ASSERT_TRUE(second.MapFile(again, size));
  ASSERT_EQ(::ftruncate(again, 0), 0);
  ::close(again);
  EXPECT_EQ(second.data()[size - 1], 0);
}

}  // namespace
}  // namespace frameindex
