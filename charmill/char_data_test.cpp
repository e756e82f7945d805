#include "charmill/char_data.h"

#include <gtest/gtest.h>

#include <string>

namespace charmill {
namespace {

std::string Name(const CharData& record) { return std::string(record.EntName, kNameSize); }

TEST(ParseEntityTest, CutsTheNameAndReadsTheValueFromTheNinthCharacter) {
  using namespace std::string_literals;
  struct {
    std::string piece;
    std::string name;  // all 8 bytes
    int value;
  } cases[] = {
      {"amp     038", "amp\0\0\0\0\0"s, 38},    // leading zeros are decimal
      {"ampersan038", "ampersan", 38},           // no room for a zero byte
      {"abcdefghi12", "abcdefgh", 0},            // name of 9, value "i12"
      {"abcdefgh 12", "abcdefgh", 0},            // the cut ends the value text
      {"abcdefgh1 2", "abcdefgh", 1},
      {"\n", "\0\0\0\0\0\0\0\0"s, 0},            // a blank line
      {"amp\n", "amp\0\0\0\0\0"s, 0},           // a short line ends at its line end
      {"pos    039\n", "pos\0\0\0\0\0"s, 39},    // read one character late
      {"  amp   038", "\0\0\0\0\0\0\0\0"s, 38},  // a leading blank is the cut
      {"a\tb\vc   038", "a\0\0\0\0\0\0\0"s, 38},
      {"x\f      -12", "x\0\0\0\0\0\0\0"s, -12},
      {"x\r       +7", "x\0\0\0\0\0\0\0"s, 7},   // blanks and a sign before the digits
      {"hex     0x8", "hex\0\0\0\0\0"s, 0},
      {"amp     03", "amp\0\0\0\0\0"s, 3},      // ten characters, no line end
      {"amp     ", "amp\0\0\0\0\0"s, 0},        // does not reach the ninth character
      {"a\0b     999"s, "a\0b\0\0\0\0\0"s, 999},
  };
  for (const auto& c : cases) {
    CharData record = ParseEntity(c.piece.data(), c.piece.size());
    EXPECT_EQ(Name(record), c.name) << c.piece;
    EXPECT_EQ(record.EntValue, c.value) << c.piece;
  }
}

TEST(EncodeRecordTest, WritesTheNameThenTheValueLeastSignificantByteFirst) {
  unsigned char bytes[kRecordSize];
  EncodeRecord(HeaderRecord(0x0102), bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), kRecordSize),
            std::string("ENTDATA\0\x02\x01", kRecordSize));
  EncodeRecord(ParseEntity("neg     -12", 11), bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), kRecordSize),
            std::string("neg\0\0\0\0\0\xf4\xff", kRecordSize));
}

}  // namespace
}  // namespace charmill
