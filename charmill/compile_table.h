#pragma once
// The one pass from charactr.lst to charactr.dat.

#include <cstdint>
#include <cstdio>

namespace charmill {

// The most entities the header's 16-bit signed count can tell.
inline constexpr std::int32_t kMaxEntities = 32767;

enum class CompileStatus {
  Done,
  ReadFailed,       // the list could not be read
  WriteFailed,      // the table did not take what was written
  TooManyEntities,  // more lines than the header can count
};

// Writes a placeholder header to `table` (open for writing as binary and
// seekable), one record for each piece of `list` as it is read, and then the
// header with the count over the placeholder. *count is the number of entity
// records written. On failure the table's header is not valid and the
// caller decides what becomes of it.
CompileStatus CompileTable(std::FILE* list, std::FILE* table, std::int32_t* count);

}  // namespace charmill
