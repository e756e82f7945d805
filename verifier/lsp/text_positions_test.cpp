// Byte offsets and the protocol's positions, in UTF-16 code units.
#include "verifier/lsp/text_positions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextPositions, OffsetsAndPositionsMapBothWays) {
  // "é" is two bytes and one unit, the emoji four bytes and two units; a
  // lone 0xE9 (Latin-1) is one byte and one unit; CR LF ends a line.
  const std::string text = "ab\r\n\xC3\xA9\xF0\x9F\x98\x80x\n\xE9y";
  const lsp::TextPositions positions(text);
  struct Case {
    std::uint32_t offset;
    lsp::Position position;
  };
  const Case cases[] = {
      {0, {0, 0}},  {2, {0, 2}},  {4, {1, 0}},  {6, {1, 1}},  {10, {1, 3}},
      {11, {1, 4}}, {12, {2, 0}}, {13, {2, 1}}, {14, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const lsp::Position at = positions.At(c.offset);
    EXPECT_EQ(at.line, c.position.line);
    EXPECT_EQ(at.character, c.position.character);
    EXPECT_EQ(positions.Offset(c.position), c.offset);
  }
  // Inside a character: its start. Past a line's end: before its CR LF.
  EXPECT_EQ(positions.At(7).character, 1u);
  EXPECT_EQ(positions.Offset({0, 99}), 2u);
  EXPECT_EQ(positions.Offset({1, 2}), 6u);  // inside the surrogate pair
  EXPECT_EQ(positions.Offset({9, 0}), text.size());
  EXPECT_EQ(positions.At(999).line, 2u);
}

}  // namespace
