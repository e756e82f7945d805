// Byte offsets in a document and the protocol's positions: a line from 0
// and a character counted in UTF-16 code units. A text that is not UTF-8
// is taken byte for byte (each byte one unit), as a Latin-1 text is.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace lsp {

struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

class TextPositions {
 public:
  TextPositions() = default;
  // The text must outlive this table and stay unchanged.
  explicit TextPositions(std::string_view text);

  // The position of the byte at offset (an offset past the text is its end;
  // one inside a character, that character's start).
  Position At(std::uint32_t offset) const;
  // The byte offset of a position; a character past the line's end is the
  // line end (before its CR LF), a line past the last is the text's end.
  std::uint32_t Offset(Position position) const;

 private:
  std::string_view text_;
  std::vector<std::uint32_t> starts_{0};
};

// The length in bytes of the UTF-8 sequence starting with lead at p (at
// most `room` bytes), and the UTF-16 units it stands for: 1 byte and 1
// unit for a byte that starts no valid sequence.
void DecodeStep(const unsigned char* p, std::size_t room, std::size_t* bytes, unsigned* units);

}  // namespace lsp
