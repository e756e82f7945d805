#include "frmnote/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys.h"

namespace frmnote {
namespace {

// The pieces a reader a character at a time would give: up to and
// including each line feed, never more than kLineBufferSize - 1 bytes.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() == kLineBufferSize - 1) {
      out.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

struct Read {
  std::vector<std::string> lines;
  std::int64_t lastNumber = 0;
  bool failed = false;
};

Read ReadAll(LineReader& reader) {
  Read result;
  while (ReadLine(reader)) {
    result.lines.emplace_back(reader.text, reader.length);
    EXPECT_EQ(reader.lineNumber, static_cast<std::int64_t>(result.lines.size()));
    EXPECT_EQ(reader.cursor, 0u);
  }
  EXPECT_EQ(reader.length, 0u);
  result.lastNumber = reader.lineNumber;
  result.failed = reader.readFailed;
  return result;
}

Read ReadFromStream(std::string text) {
  std::FILE* file = fmemopen(text.data(), text.size(), "r");
  EXPECT_NE(file, nullptr);
  LineReader reader;
  reader.file = file;
  Read result = ReadAll(reader);
  std::fclose(file);
  return result;
}

// Through a pipe, whose reads come back short: a block is filled from
// several reads, and lines run across them.
Read ReadFromPipe(const std::string& text) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(4093, text.size() - at);
      const ssize_t n = write(ends[1], text.data() + at, piece);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(ends[1]);
  });
  LineReader reader;
  reader.fd = ends[0];
  Read result = ReadAll(reader);
  writer.join();
  close(ends[0]);
  return result;
}

// Texts whose lines end on, just before and just after the edges of a line
// piece and of a read block, long lines, and no line end at the very end.
std::vector<std::pair<std::string, std::string>> Texts() {
  std::vector<std::pair<std::string, std::string>> texts;
  texts.push_back({"empty", ""});
  texts.push_back({"one line without its end", "abc"});
  texts.push_back({"empty lines", "\n\n\n"});
  for (std::size_t n : {kLineBufferSize - 2, kLineBufferSize - 1, kLineBufferSize,
                        2 * (kLineBufferSize - 1), 3 * kLineBufferSize + 5}) {
    texts.push_back({"a line of " + std::to_string(n) + " bytes",
                     std::string(n, 'x') + "\n" + std::string(n, 'y')});
  }
  for (std::size_t edge : {kReadBlockSize - 1, kReadBlockSize, kReadBlockSize + 1}) {
    std::string text(edge - 1, 'a');
    for (std::size_t at = 70; at < text.size(); at += 71) text[at] = '\n';
    text += "\n" + std::string(3000, 'b') + "\n<FRAME LABEL=\"x\">\n";
    texts.push_back({"a line end near the block edge at " + std::to_string(edge), text});
  }
  std::mt19937 random(15);
  std::string mixed;
  while (mixed.size() < 3 * kReadBlockSize) {
    const std::size_t length = random() % 7 == 0 ? random() % 5000 : random() % 120;
    mixed += std::string(length, static_cast<char>('a' + random() % 26));
    mixed += random() % 9 == 0 ? std::string(1, '\0') : "\n";
  }
  texts.push_back({"lines of any length with NUL bytes", mixed});
  return texts;
}

TEST(LineReaderTest, GivesThePiecesAReaderACharacterAtATimeGives) {
  for (const auto& [name, text] : Texts()) {
    SCOPED_TRACE(name);
    const std::vector<std::string> expected = Pieces(text);
    for (const Read& got : {ReadFromStream(text), ReadFromPipe(text)}) {
      EXPECT_FALSE(got.failed);
      EXPECT_EQ(got.lines, expected);
      EXPECT_EQ(got.lastNumber, static_cast<std::int64_t>(expected.size()));
    }
  }
}

class LineReaderFileTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "frmnote_line_reader_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 40000; ++i) std::fprintf(f, "line %d of the file\n", i);
    std::fclose(f);
  }
  void TearDown() override {
    win::sys::Reset();
    std::remove(path_.c_str());
  }
  std::string path_;
};

// The file is read through the system-call module, in whole blocks: a read
// per line, or per stdio buffer, is what made the program slow.
TEST_F(LineReaderFileTest, ReadsThroughTheSeamInWholeBlocks) {
  const int fd = open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const long before = win::sys::CallCount(win::sys::Call::Read);
  LineReader reader;
  reader.fd = fd;
  const Read got = ReadAll(reader);
  const long reads = win::sys::CallCount(win::sys::Call::Read) - before;
  close(fd);
  EXPECT_EQ(got.lines.size(), 40000u);
  EXPECT_FALSE(got.failed);
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_LE(reads, static_cast<long>(info.st_size / (kReadBlockSize - kLineBufferSize)) + 2);
  EXPECT_GE(reads, 1);
}

// A failed read ends the lines and says so; nothing after it is read.
TEST_F(LineReaderFileTest, AFailedReadIsTold) {
  const int fd = open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  win::sys::FailNth(win::sys::Call::Read, 2, EIO, /*sticky=*/false);
  LineReader reader;
  reader.fd = fd;
  const Read got = ReadAll(reader);
  close(fd);
  EXPECT_TRUE(win::sys::FaultFired());
  EXPECT_TRUE(got.failed);
  EXPECT_LT(got.lines.size(), 40000u);
  // Every line handed out before the failure is whole and in order.
  for (std::size_t i = 0; i + 1 < got.lines.size(); ++i) {
    EXPECT_EQ(got.lines[i], "line " + std::to_string(i) + " of the file\n");
  }
}

std::size_t FindByHand(const std::string& text, const char* pattern) {
  const std::string wanted = pattern;
  for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < wanted.size() && same; ++i) {
      char c = text[at + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == wanted[i];
    }
    if (same) return at;
  }
  return npos;
}

TEST(FindUpperCaseTest, FindsTheFirstPlaceIgnoringTheCaseOfTheText) {
  struct {
    const char* text;
    const char* pattern;
    std::size_t at;
  } cases[] = {
      {"<FRAME", "<FRAME", 0},
      {"x <frame y", "<FRAME", 2},
      {"<<FrAmE", "<FRAME", 1},
      {"<FRAM", "<FRAME", npos},
      {"<fram<frame", "<FRAME", 5},
      {"SGMLS:", "SGMLS:", 0},
      {":SGMLS:", "SGMLS:", 1},      // the colon early in the line is no match
      {"sgmlsgmls: x", "SGMLS:", 4},  // a start that fails, then the match
      {"a:b:sgmls", "SGMLS:", npos},
      {"error, line 3", ", LINE", 5},
      {"\xE9<FRAME", "<FRAME", 1},    // bytes above 127 are left alone
      {"<\xC6RAME", "<FRAME", npos},
      {"abc", "", 0},
      {"", "<FRAME", npos},
      {"ab", "ABC", npos},  // a pattern of letters only
      {"xxabc", "ABC", 2},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(FindUpperCase(text.data(), text.size(), c.pattern), c.at)
        << '"' << c.text << "\" for \"" << c.pattern << '"';
  }
  // Texts of the few characters that matter, against the search by hand.
  std::mt19937 random(7);
  const char alphabet[] = "<fFrRaAmMeEsSgGlL:, iInN";
  for (int n = 0; n < 3000; ++n) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    for (const char* pattern : {"<FRAME", "SGMLS:", ", LINE"}) {
      EXPECT_EQ(FindUpperCase(text.data(), text.size(), pattern), FindByHand(text, pattern))
          << '"' << text << "\" for \"" << pattern << '"';
    }
  }
}

}  // namespace
}  // namespace frmnote
