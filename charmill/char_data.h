#pragma once
// The records of charactr.dat and how a line of charactr.lst becomes one.

#include <cstddef>
#include <cstdint>

namespace charmill {

inline constexpr std::size_t kNameSize = 8;
inline constexpr std::size_t kRecordSize = 10;  // EntName, then EntValue least significant byte first

struct CharData {
  char EntName[kNameSize];  // filled up with zero bytes; not terminated when all 8 are used
  std::int16_t EntValue;
};

// The record for one piece of the list (see ReadPiece): the name is what
// stands before the first blank, at most 8 characters of it; the value is
// the decimal number from the ninth character on, up to the blank when the
// cut lies that far, and 0 when the piece does not reach the ninth character.
CharData ParseEntity(const char* piece, std::size_t length);

// The header record: "ENTDATA", a zero byte, and the number of entities.
CharData HeaderRecord(std::int16_t count);

// The record as it stands in the file.
void EncodeRecord(const CharData& record, unsigned char (&bytes)[kRecordSize]);

}  // namespace charmill
