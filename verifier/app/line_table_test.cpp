// Line and column of every offset, against a count of the LFs before it,
// on texts whose LFs fall at the edges of the blocks the table is built
// from and of the pieces a large text is split into.
#include "verifier/app/line_table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace app {
namespace {

std::string WithLineFeedsAt(std::size_t length, std::initializer_list<std::size_t> at) {
  std::string text(length, 'x');
  for (std::size_t i : at) text[i] = '\n';
  return text;
}

std::string Lines(std::size_t length, std::size_t every) {
  std::string text(length, 'y');
  for (std::size_t i = every - 1; i < length; i += every) text[i] = '\n';
  return text;
}

TEST(LineTableTest, EveryOffsetLiesOnTheLineTheLineFeedsBeforeItGive) {
  constexpr std::size_t MB = std::size_t{1} << 20;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no line feed", std::string(200, 'x')},
      {"block edges", WithLineFeedsAt(300, {0, 15, 16, 63, 64, 127, 128, 190, 191, 299})},
      {"CR LF and a last line feed", "a\r\nb\r\n\r\n\nc\n"},
      {"every byte", std::string(130, '\n')},
      {"a high byte", WithLineFeedsAt(100, {50}) + std::string(40, '\xff') + "\n"},
      {"split into pieces", Lines(4 * MB + 1001, 37)},
      // Each piece's starts fill the room up to the next piece's.
      {"split, a line a byte", std::string(4 * MB + 3, '\n')},
      {"split, pieces without a line feed", WithLineFeedsAt(4 * MB + 5, {0, 1, 4 * MB + 4})},
      {"short lines after longer texts", Lines(300, 2)},
  };
  // One table for all: each build reuses the room the one before left.
  // Built at once and built behind, a large text by a thread of its own
  // while the offsets are asked from the first on.
  LineTable table;
  for (const bool behind : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(behind ? "built behind" : "built at once");
      if (behind)
        EXPECT_EQ(table.BuildBehind(c.text.data(), c.text.size()), !c.text.empty());
      else
        table.Build(c.text.data(), c.text.size());
      std::uint32_t line = 1, start = 0;
      bool same = true;
      for (std::size_t at = 0; at <= c.text.size() && same; ++at) {
        const LineColumn got = table.Locate(static_cast<std::uint32_t>(at));
        same = got.line == line && got.column == at - start + 1;
        EXPECT_TRUE(same) << c.what << ": offset " << at << " gave " << got.line << ":"
                          << got.column << ", not " << line << ":" << at - start + 1;
        if (at < c.text.size() && c.text[at] == '\n') {
          ++line;
          start = static_cast<std::uint32_t>(at + 1);
        }
      }
      EXPECT_EQ(table.LineCount(), line) << c.what;
    }
}

// A look-up goes on from the last one: offsets out of order, backwards and
// far apart must give what the forward walk gives, on a text whose table
// a thread writes and on one whose lines are counted as asked.
TEST(LineTableTest, OffsetsInAnyOrderGiveTheAnswersOfTheForwardWalk) {
  for (const std::size_t length : {(std::size_t{4} << 20) + 777, std::size_t{70001}}) {
    SCOPED_TRACE(length);
    const std::string text = Lines(length, 41) + "tail";
    LineTable table;
    table.Build(text.data(), text.size());
    std::vector<LineColumn> forward(text.size() + 1);
    for (std::size_t at = 0; at <= text.size(); ++at)
      forward[at] = table.Locate(static_cast<std::uint32_t>(at));
    // Built behind, the first look-up far into the text, past it, or at its
    // start, and a table moved while its thread writes it.
    for (const std::size_t first : {text.size() - 3, text.size() + 50, std::size_t{0}}) {
      LineTable behind;
      ASSERT_TRUE(behind.BuildBehind(text.data(), text.size()));
      const LineColumn got = behind.Locate(static_cast<std::uint32_t>(first));
      const LineColumn want = forward[std::min(first, text.size())];
      EXPECT_TRUE(got.line == want.line &&
                  got.column == want.column + (first > text.size() ? first - text.size() : 0))
          << first;
      LineTable moved = std::move(behind);
      EXPECT_EQ(moved.LineCount(), table.LineCount());
    }
    table.BuildBehind(text.data(), text.size());
    std::vector<std::size_t> order;
    for (std::size_t at = text.size() + 1; at-- > 0;) order.push_back(at);  // backwards
    std::uint64_t x = 12345;
    for (int i = 0; i < 20000; ++i) {  // jumps of any length
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      order.push_back(static_cast<std::size_t>((x >> 20) % (text.size() + 1)));
    }
    for (std::size_t at : order) {
      const LineColumn got = table.Locate(static_cast<std::uint32_t>(at));
      ASSERT_TRUE(got.line == forward[at].line && got.column == forward[at].column)
          << "offset " << at << " gave " << got.line << ":" << got.column << ", not "
          << forward[at].line << ":" << forward[at].column;
    }
    EXPECT_EQ(table.Locate(static_cast<std::uint32_t>(text.size() + 100)).line,
              table.LineCount());
  }
}

// A table counting a text's lines as asked is made whole before the text
// goes (Finish, as the watch of a text that is freed calls it), and answers
// from then on without it; released, it no longer reads the text at all.
TEST(LineTableTest, ACountedTableIsMadeWholeBeforeItsTextGoes) {
  std::string text = Lines(5000, 13);
  LineTable table;
  ASSERT_TRUE(table.BuildBehind(text.data(), text.size()));
  const LineColumn early = table.Locate(100);
  table.Finish();
  const std::string kept = text;
  std::fill(text.begin(), text.end(), '\n');  // the block written again
  EXPECT_EQ(table.Locate(100).line, early.line);
  EXPECT_EQ(table.Locate(4000).line, 4000u / 13 + 1);
  EXPECT_EQ(table.LineCount(), 5000u / 13 + 1);

  text = kept;
  ASSERT_TRUE(table.BuildBehind(text.data(), text.size()));
  EXPECT_EQ(table.Locate(200).line, 200u / 13 + 1);
  table.Release();
  text.assign(text.size(), '\n');
  EXPECT_EQ(table.LineCount(), 1u);  // nothing read after the release
}

}  // namespace
}  // namespace app
