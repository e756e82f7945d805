#pragma once
// Reading charactr.lst as MS-DOS text mode gives it: a carriage return and
// line feed pair comes out as one line feed.

#include <cstddef>
#include <cstdio>

namespace charmill {

inline constexpr std::size_t kPieceLength = 11;  // columns 1 to 11 of a line

// The next character of `list`, with CR LF folded into LF; EOF at the end of
// the file or when it cannot be read (std::ferror tells which).
int ReadListChar(std::FILE* list);

// Reads up to kPieceLength characters into `piece`, fewer when a line end
// comes first (the line end is then the piece's last character). Returns the
// number read; 0 when the file has ended.
std::size_t ReadPiece(std::FILE* list, char (&piece)[kPieceLength]);

}  // namespace charmill
