#include "charmill/compile_table.h"

#include "charmill/char_data.h"
#include "charmill/list_reader.h"

namespace charmill {
namespace {

bool WriteRecord(std::FILE* table, const CharData& record) {
  unsigned char bytes[kRecordSize];
  EncodeRecord(record, bytes);
  // The error flag counts too: a write that failed while stdio flushed its
  // buffer need not shorten the count fwrite returns.
  return std::fwrite(bytes, 1, kRecordSize, table) == kRecordSize && !std::ferror(table);
}

}  // namespace

CompileStatus CompileTable(std::FILE* list, std::FILE* table, std::int32_t* count) {
  *count = 0;
  if (!WriteRecord(table, CharData{})) return CompileStatus::WriteFailed;
  char piece[kPieceLength];
  for (;;) {
    std::size_t length = ReadPiece(list, piece);
    if (length == 0) break;
    ReadListChar(list);  // the line end of a well-formed line, thrown away
    if (*count == kMaxEntities) return CompileStatus::TooManyEntities;
    if (!WriteRecord(table, ParseEntity(piece, length))) return CompileStatus::WriteFailed;
    ++*count;
  }
  if (std::ferror(list)) return CompileStatus::ReadFailed;
  if (std::fseek(table, 0, SEEK_SET) != 0) return CompileStatus::WriteFailed;
  if (!WriteRecord(table, HeaderRecord(static_cast<std::int16_t>(*count))))
    return CompileStatus::WriteFailed;
  if (std::fflush(table) != 0 || std::ferror(table)) return CompileStatus::WriteFailed;
  return CompileStatus::Done;
}

}  // namespace charmill
