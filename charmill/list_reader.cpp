#include "charmill/list_reader.h"

namespace charmill {

int ReadListChar(std::FILE* list) {
  int c = std::getc(list);
  if (c != '\r') return c;
  int next = std::getc(list);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, list);
  return '\r';
}

std::size_t ReadPiece(std::FILE* list, char (&piece)[kPieceLength]) {
  std::size_t n = 0;
  while (n < kPieceLength) {
    int c = ReadListChar(list);
    if (c == EOF) break;
    piece[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

}  // namespace charmill
