// libFuzzer harness for CHARMILL's compiler: the input is a charactr.lst, read
// from memory; the table is written to a memory buffer large enough for a
// record per input byte, so nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charmill/char_data.h"
#include "charmill/compile_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> list(data, data + size);
  // Every record takes at least one input character, and one more slot
  // holds the header and fmemopen's terminating zero.
  std::vector<char> table(charmill::kRecordSize * (size + 2), '\x55');
  std::FILE* in = fmemopen(list.data(), list.size(), "r");
  std::FILE* out = fmemopen(table.data(), table.size(), "w+");
  if (in != nullptr && out != nullptr) {
    std::int32_t count = 0;
    charmill::CompileStatus status = charmill::CompileTable(in, out, &count);
    if (status == charmill::CompileStatus::Done) {
      long length = std::ftell(out);  // the position just behind the header
      if (length != static_cast<long>(charmill::kRecordSize)) std::abort();
      if (std::memcmp(table.data(), "ENTDATA\0", 8) != 0) std::abort();
      auto stored = static_cast<std::int16_t>(static_cast<unsigned char>(table[8]) |
                                              static_cast<unsigned char>(table[9]) << 8);
      if (stored != count || static_cast<std::size_t>(count) > size) std::abort();
    } else if (status != charmill::CompileStatus::TooManyEntities) {
      std::abort();
    }
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  return 0;
}
