#include "verifier/support/support.h"
#include "verifier/support/side_by_side.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sys.h"

namespace {

namespace fs = std::filesystem;

// A temporary directory of this test alone, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "support_test.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Records the size of every read and write the platform passes down, and
// can refuse the write calls from a given one on.
struct Transfers {
  static std::vector<size_t> reads, writes;
  static int refuseWriteFrom;  // 0-based call number; -1 never
  static ssize_t Read(int fd, void* buf, size_t count) {
    reads.push_back(count);
    return ::read(fd, buf, count);
  }
  static ssize_t Write(int fd, const void* buf, size_t count) {
    if (refuseWriteFrom >= 0 && static_cast<int>(writes.size()) >= refuseWriteFrom) {
      writes.push_back(count);
      errno = ENOSPC;
      return -1;
    }
    writes.push_back(count);
    return ::write(fd, buf, count);
  }
};
std::vector<size_t> Transfers::reads, Transfers::writes;
int Transfers::refuseWriteFrom = -1;

class SupportBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    Transfers::reads.clear();
    Transfers::writes.clear();
    Transfers::refuseWriteFrom = -1;
    win::sys::ops().read = &Transfers::Read;
    win::sys::ops().write = &Transfers::Write;
  }
  void TearDown() override { win::sys::Reset(); }

  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
  }
  TempDir dir;
};

struct PieceCase {
  win::DWORD count;
  std::vector<size_t> pieces;
};
const PieceCase pieceCases[] = {
    {1, {1}},
    {32768, {32768}},
    {32769, {32768, 1}},
    {65536, {32768, 32768}},
    {70000, {32768, 32768, 4464}},
};

TEST_F(SupportBlocks, ReportWriteMovesPiecesOfAtMost32768Bytes) {
  for (const PieceCase& c : pieceCases) {
    SCOPED_TRACE(c.count);
    const std::string name = dir.File("w" + std::to_string(c.count));
    const std::string data = Pattern(c.count);
    win::HFILE f = win::OpenFile(name.c_str(), win::OF_CREATE | win::OF_WRITE);
    ASSERT_NE(f, win::HFILE_ERROR);
    Transfers::writes.clear();
    EXPECT_EQ(app::ReportWrite(f, data.data(), c.count), c.count);
    EXPECT_EQ(Transfers::writes, c.pieces);
    win::_lclose(f);
    EXPECT_EQ(ReadWhole(name), data);
  }
}

TEST_F(SupportBlocks, ReadBlockMovesPiecesOfAtMost32768Bytes) {
  for (const PieceCase& c : pieceCases) {
    SCOPED_TRACE(c.count);
    const std::string name = dir.File("r" + std::to_string(c.count));
    const std::string data = Pattern(c.count);
    WriteWhole(name, data);
    win::HFILE f = win::OpenFile(name.c_str(), win::OF_READ);
    ASSERT_NE(f, win::HFILE_ERROR);
    std::string got(c.count, '\0');
    Transfers::reads.clear();
    EXPECT_EQ(app::ReadBlock(f, got.data(), c.count), c.count);
    EXPECT_EQ(Transfers::reads, c.pieces);
    win::_lclose(f);
    EXPECT_EQ(got, data);
  }
}

TEST_F(SupportBlocks, ZeroCountMovesNothing) {
  const std::string name = dir.File("empty");
  WriteWhole(name, "abc");
  win::HFILE f = win::OpenFile(name.c_str(), win::OF_READWRITE);
  ASSERT_NE(f, win::HFILE_ERROR);
  char buffer[4];
  EXPECT_EQ(app::ReadBlock(f, buffer, 0), 0u);
  EXPECT_EQ(app::ReportWrite(f, buffer, 0), 0u);
  win::_lclose(f);
  EXPECT_TRUE(Transfers::writes.empty());
  EXPECT_EQ(ReadWhole(name), "abc");  // no zero-length write truncated it
}

TEST_F(SupportBlocks, RefusedWriteGivesZeroAndStopsAfterTheLastWholePiece) {
  const std::string name = dir.File("full");
  const std::string data = Pattern(70000);
  win::HFILE f = win::OpenFile(name.c_str(), win::OF_CREATE | win::OF_WRITE);
  ASSERT_NE(f, win::HFILE_ERROR);
  Transfers::writes.clear();
  Transfers::refuseWriteFrom = 1;
  EXPECT_EQ(app::ReportWrite(f, data.data(), 70000), 0u);
  EXPECT_EQ(win::_llseek(f, 0, win::FILE_CURRENT), 32768);
  win::_lclose(f);
  EXPECT_EQ(ReadWhole(name), data.substr(0, 32768));  // the third piece was never tried
}

TEST_F(SupportBlocks, ShortReadGivesZero) {
  const std::string name = dir.File("short");
  WriteWhole(name, Pattern(40000));
  win::HFILE f = win::OpenFile(name.c_str(), win::OF_READ);
  ASSERT_NE(f, win::HFILE_ERROR);
  std::string got(70000, '\0');
  EXPECT_EQ(app::ReadBlock(f, got.data(), 70000), 0u);
  EXPECT_EQ(got.substr(0, 40000), Pattern(40000));
  win::_lclose(f);
}

// Every call of ReadLine on a file, until it gives nothing; a null line
// ends the list.
std::vector<std::string> ReadAllLines(const std::string& path, int n, bool inBlocks = false) {
  std::vector<std::string> lines;
  win::HFILE f = win::OpenFile(path.c_str(), win::OF_READ);
  if (f == win::HFILE_ERROR) return {"<open failed>"};
  std::vector<char> buffer(n + 8, '#');
  app::BlockLineReader reader(f);
  while ((inBlocks ? reader.ReadLine(buffer.data(), n) : app::ReadLine(buffer.data(), n, f)) !=
         nullptr) {
    lines.emplace_back(buffer.data());
    if (lines.size() > 100000) break;  // a reader that never ends fails, not hangs
  }
  win::_lclose(f);
  return lines;
}

TEST(SupportReadLine, SplitsAtLineFeedsAndDropsCarriageReturns) {
  struct Case {
    const char* name;
    std::string bytes;
    int n;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"crlf lines", "one\r\ntwo\r\n", 68, {"one", "two"}},
      {"cr lf alone is an empty line", "\r\n", 68, {""}},
      {"empty lines stay", "\n\nx\n", 68, {"", "", "x"}},
      {"no final line feed", "first\nlast", 68, {"first", "last"}},
      {"empty file", "", 68, {}},
      {"long line in pieces", "abcdefg\nh\n", 5, {"abcd", "efg", "h"}},
      {"cr uses up a read", "a\r\rb\n", 4, {"a", "b"}},
      {"only a carriage return at the end", "x\n\r", 68, {"x"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("lines");
    WriteWhole(path, c.bytes);
    EXPECT_EQ(ReadAllLines(path, c.n), c.lines);
    EXPECT_EQ(ReadAllLines(path, c.n, true), c.lines);
  }
}

// Lines across the reader's block edges come out as ReadLine gives them,
// for a system call a block.
TEST(SupportReadLine, InBlocksTheLinesAreTheSameForAReadABlock) {
  std::string bytes;
  for (int i = 0; bytes.size() < 10000; ++i)
    bytes += std::string(static_cast<std::size_t>(i % 90), static_cast<char>('a' + i % 26)) +
             (i % 7 == 0 ? "\r\n" : "\n");
  TempDir dir;
  const std::string path = dir.File("blocks");
  WriteWhole(path, bytes);
  for (int n : {5, 68, 300}) {
    SCOPED_TRACE(n);
    const long before = win::sys::CallCount(win::sys::Call::Read);
    const std::vector<std::string> blocks = ReadAllLines(path, n, true);
    // A block at a time (and the open's own): not a byte at a time.
    EXPECT_LE(win::sys::CallCount(win::sys::Call::Read) - before,
              static_cast<long>(bytes.size() / 4096 + 3));
    EXPECT_EQ(blocks, ReadAllLines(path, n));
  }
}

TEST(SupportNames, ChangeOnlyTheirBytes) {
  char name[] = "C:\\DOCS\\A.IDE";
  app::NormalizeFileName(name);
  EXPECT_STREQ(name, "c:/docs/a.ide");
  char mixed[] = "Ab/\\z@[`{\xE9";
  app::NormalizeFileName(mixed);
  EXPECT_STREQ(mixed, "ab//z@[`{\xE9");
  char lower[] = "abc-xyz@[`{\xE9";
  EXPECT_EQ(app::UpperCaseInPlace(lower), lower);
  EXPECT_STREQ(lower, "ABC-XYZ@[`{\xE9");
}

// Only letters have case: the bytes next to the letters ('@' '[' '`' '{',
// which a fold by the 0x20 bit would pair) and bytes above 0x7F (which a
// Latin-1 locale would fold) stand for themselves; a NUL is an ordinary byte.
TEST(SupportEqualIgnoringCase, FoldsAsciiLettersAlone) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"HOTSPOT", "hotspot", true},
      {"c:/Docs/A.ide", "C:/DOCS/a.IDE", true},
      {"", "", true},
      {"@", "`", false},
      {"[", "{", false},
      {"Z", "z", true},
      {"\xC9", "\xE9", false},
      {"FRAME", "FRAMES", false},
      {"FRAME", "FRAM", false},
      {"A\0B"sv, "a\0b"sv, true},
      {"A\0B"sv, "a\0c"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(app::EqualIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(SupportCompareChars, SignedBytesAndBoundedLength) {
  struct Case {
    const char* a;
    const char* b;
    std::uint16_t n;
    int sign;
  };
  const Case cases[] = {
      {"ABC", "ABD", 2, 0},  {"ABC", "ABD", 3, -1}, {"ABD", "ABC", 3, 1},
      {"AB", "ABC", 5, -1},  {"ABC", "AB", 5, 1},   {"ABC", "ABC", 64, 0},
      {"", "", 1, 0},        {"x", "y", 0, 0},      {"\xE9", "A", 1, -1},  // 0xE9 is negative
      {"A", "\xE9", 1, 1},   {"", "\xE9", 1, 1},    // 0 - (-23)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " n=" + std::to_string(c.n));
    const int r = app::CompareChars(c.a, c.b, c.n);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  EXPECT_EQ(app::CompareChars("AB", "ABC", 5), -'C');
}

TEST(SupportCopyChars, StopsAtTheNulOrAfterNBytes) {
  char d[8];
  std::memset(d, 'x', sizeof d);
  app::CopyChars(d, "abc", 2);
  EXPECT_EQ(std::string(d, 8), "abxxxxxx");  // no terminator after n bytes
  std::memset(d, 'x', sizeof d);
  app::CopyChars(d, "ab", 6);
  EXPECT_EQ(std::string(d, 8), std::string("ab\0xxxxx", 8));  // nothing behind the NUL
  std::memset(d, 'x', sizeof d);
  app::CopyChars(d, nullptr, 6);
  EXPECT_EQ(std::string(d, 8), "xxxxxxxx");
}

TEST(SupportCopyBytes, CopiesCountBytesAlsoWhenTheAreasOverlap) {
  std::vector<char> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::vector<char> to(big.size());
  EXPECT_EQ(app::CopyBytes(big.data(), to.data(), 200000), 200000u);
  EXPECT_EQ(to, big);

  char shift[] = "abcdef";
  EXPECT_EQ(app::CopyBytes(shift, shift + 1, 5), 5u);
  EXPECT_STREQ(shift, "aabcde");
  char back[] = "abcdef";
  app::CopyBytes(back + 1, back, 5);
  EXPECT_STREQ(back, "bcdeff");
}

TEST(SupportReplaceExtension, KeepsDriveDirectoryAndBaseName) {
  struct Case {
    std::string name;
    const char* extension;
    std::string result;
  };
  const std::string longDir(150, 'd');
  const Case cases[] = {
      {"c:/docs/a.ide", "FRM", "c:/docs/a.FRM"},
      {"a.ide", "LNK", "a.LNK"},
      {"noext", "FRM", "noext.FRM"},
      {"c:a.ide", "FRM", "c:a.FRM"},
      {"C:\\DOCS\\A.B.IDE", "FRM", "C:\\DOCS\\A.B.FRM"},
      {"dir.x/name", "FRM", "dir.x/name.FRM"},
      {"/" + longDir + "/" + longDir + ".ide", "FRM", "/" + longDir + "/" + longDir + ".FRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(app::ReplaceExtension(c.name.c_str(), c.extension)), c.result);
  }
}

// Records of 12 bytes: a payload, the key at offset 4, a check word.
struct Record {
  std::int32_t payload;
  std::int32_t key;
  std::int32_t check;
};

int CompareKeys(const void* a, const void* b) {
  std::int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : x > y ? 1 : 0;
}

void ExpectSortedLikeStdSort(std::vector<Record> records) {
  std::vector<Record> expected = records;
  std::sort(expected.begin(), expected.end(),
            [](const Record& a, const Record& b) { return a.key < b.key; });
  app::SortRecords(records.data(), static_cast<win::DWORD>(records.size()), sizeof(Record), 4,
                   CompareKeys);
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].key, expected[i].key) << "at " << i;
    ASSERT_EQ(records[i].check, records[i].payload ^ records[i].key) << "torn record at " << i;
  }
  auto byPayload = [](std::vector<Record> v) {
    std::vector<int> p;
    for (const Record& r : v) p.push_back(r.payload);
    std::sort(p.begin(), p.end());
    return p;
  };
  EXPECT_EQ(byPayload(records), byPayload(expected));  // every record still there once
}

std::vector<Record> MakeRecords(const std::vector<int>& keys) {
  std::vector<Record> v;
  for (size_t i = 0; i < keys.size(); ++i)
    v.push_back({static_cast<int>(i), keys[i], static_cast<int>(i) ^ keys[i]});
  return v;
}

TEST(SupportSortRecords, OrdersLikeStdSort) {
  const int n = 5000;
  std::vector<int> sorted(n), reversed(n), equal(n, 7), random(n), fewKeys(n);
  std::mt19937 rng(12345);
  for (int i = 0; i < n; ++i) {
    sorted[i] = i;
    reversed[i] = n - i;
    random[i] = static_cast<int>(rng() % 100000) - 50000;
    fewKeys[i] = static_cast<int>(rng() % 3);
  }
  for (const auto* keys : {&sorted, &reversed, &equal, &random, &fewKeys})
    ExpectSortedLikeStdSort(MakeRecords(*keys));
  for (int small = 2; small <= 9; ++small) {
    std::vector<int> k(small);
    for (int i = 0; i < small; ++i) k[i] = static_cast<int>(rng() % 4);
    ExpectSortedLikeStdSort(MakeRecords(k));
  }
}

TEST(SupportSortRecords, CountOfZeroOrOneChangesNothing) {
  Record one[2] = {{1, 9, 8}, {2, 1, 3}};
  app::SortRecords(one, 1, sizeof(Record), 4, CompareKeys);
  EXPECT_EQ(one[0].key, 9);
  EXPECT_EQ(one[1].key, 1);
  app::SortRecords(one, 0, sizeof(Record), 4, CompareKeys);
  EXPECT_EQ(one[0].key, 9);
}

// McIlroy's adversary: keys are decided only when the sort compares them,
// always so that the pivot turns out next to an end of its range. Frozen
// keys count down from the top here ("gas" is below them all), so the big
// part of each partition lies on the left, where a quicksort that simply
// recursed into both parts could not turn its recursion into a loop; with
// mirrored keys the big part lies on the right. The stack used is measured
// from inside the comparison.
struct Adversary {
  std::vector<int> value;
  int gas = 0, next = 0, step = 0, candidate = 0;
  char* deepest = nullptr;
};
Adversary adversary;

int AdversaryCompare(const void* a, const void* b) {
  char* frame = static_cast<char*>(__builtin_frame_address(0));
  if (adversary.deepest == nullptr || frame < adversary.deepest) adversary.deepest = frame;
  int x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  std::vector<int>& v = adversary.value;
  if (v[x] == adversary.gas && v[y] == adversary.gas) {
    int& frozen = x == adversary.candidate ? v[x] : v[y];
    frozen = adversary.next;
    adversary.next += adversary.step;
  }
  if (v[x] == adversary.gas)
    adversary.candidate = x;
  else if (v[y] == adversary.gas)
    adversary.candidate = y;
  return v[x] < v[y] ? -1 : v[x] > v[y] ? 1 : 0;
}

TEST(SupportSortRecords, StackStaysShallowOnAdversarialInputs) {
  const int n = 20000;
  for (bool bigPartLeft : {true, false}) {
    SCOPED_TRACE(bigPartLeft ? "big part on the left" : "big part on the right");
    adversary = Adversary{};
    adversary.gas = bigPartLeft ? -1 : n;
    adversary.next = bigPartLeft ? n - 1 : 0;
    adversary.step = bigPartLeft ? -1 : 1;
    adversary.value.assign(n, adversary.gas);
    std::vector<std::int32_t> ids(n);
    for (int i = 0; i < n; ++i) ids[i] = i;
    char* top = static_cast<char*>(__builtin_frame_address(0));
    app::SortRecords(ids.data(), n, 4, 0, AdversaryCompare);
    ASSERT_NE(adversary.deepest, nullptr);
    // log2(20000) is about 15 levels; an unbounded recursion needs thousands.
    EXPECT_LT(top - adversary.deepest, 16 * 1024) << "stack bytes used";
    for (int i = 1; i < n; ++i)
      ASSERT_LE(adversary.value[ids[i - 1]], adversary.value[ids[i]]) << "at " << i;
  }
}

// A process held to two cores (taskset, a cpuset) splits its passes in
// two, whatever the machine has.
TEST(SideBySide, PiecesFollowTheCoresTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> usable;
  for (int cpu = 0; cpu < CPU_SETSIZE && usable.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) usable.push_back(cpu);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu : usable) CPU_SET(cpu, &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const unsigned pieces = app::PiecesFor(100, 1, 16);
  const unsigned few = app::PiecesFor(1, 1, 16);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pieces, usable.size());
  EXPECT_EQ(few, 1u) << "never more pieces than parts";
}

}  // namespace
