// Reading a text whole: in slices side by side for a large file, with the
// bytes, the count and the file position a single read would give, and a
// failure of any slice failing the whole.
#include "verifier/frameindex/read_text.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/sys.h"
#include "platform/test_support.h"

namespace frameindex {
namespace {

constexpr win::DWORD MB = win::DWORD{1} << 20;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return bytes;
}

// The slice that starts at this offset fails (-1) or finds the file ended.
off_t failAt = -1;
bool failEnded = false;
ssize_t FailingPread(int fd, void* buf, size_t count, off_t offset) {
  if (offset == failAt) return failEnded ? 0 : -1;
  return ::pread(fd, buf, count, offset);
}

class ReadTextTest : public ::testing::Test {
 protected:
  ~ReadTextTest() override {
    win::sys::Reset();
    failAt = -1;
  }
  win::testing::TempDir dir_;
};

TEST_F(ReadTextTest, ReadsWhatASingleReadWouldAndFailsWhenAnySliceFails) {
  const struct Case {
    const char* what;
    win::DWORD size, skip, count;
    off_t failing;  // offset of the slice that fails, relative to skip
    bool ended;
    bool whole;
  } cases[] = {
      {"small, one read", MB, 0, MB, -1, false, true},
      {"large, in slices", 9 * MB + 77, 0, 9 * MB + 77, -1, false, true},
      {"from the position, part of the file", 12 * MB, 5, 10 * MB + 3, -1, false, true},
      {"a middle slice fails", 9 * MB, 0, 9 * MB, 2 * MB, false, false},
      {"the file ends early", 6 * MB, 0, 8 * MB, -1, false, false},
      {"a slice finds no bytes", 9 * MB, 0, 9 * MB, 8 * MB, true, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ / "doc.ide";
    const std::string bytes = Pattern(c.size);
    win::testing::WriteFile(path, bytes);
    const win::HFILE file = win::OpenFile(path.c_str(), win::OF_READ);
    ASSERT_NE(file, win::HFILE_ERROR) << c.what;
    ASSERT_EQ(win::_llseek(file, static_cast<long>(c.skip), win::FILE_BEGIN), static_cast<long>(c.skip));
    if (c.failing >= 0) {
      failAt = static_cast<off_t>(c.skip) + c.failing;
      failEnded = c.ended;
      win::sys::ops().pread = FailingPread;
    }
    std::vector<char> text(c.count + 1, '\0');
    const win::DWORD got = ReadText(file, text.data(), c.count);
    win::sys::Reset();
    if (c.whole) {
      EXPECT_EQ(got, c.count) << c.what;
      EXPECT_TRUE(std::string(text.data(), c.count) == bytes.substr(c.skip, c.count)) << c.what;
      EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), static_cast<long>(c.skip + c.count))
          << c.what;
    } else {
      EXPECT_EQ(got, 0u) << c.what;
    }
    win::_lclose(file);
  }
}

}  // namespace
}  // namespace frameindex
