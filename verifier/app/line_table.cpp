#include "verifier/app/line_table.h"

#include <algorithm>
#include <cstring>

namespace app {

void LineTable::Build(const char* text, std::size_t length) {
  starts_.assign(1, 0);
  const char* const end = text + length;
  for (const char* p = text; p < end;) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (found == nullptr) break;
    p = static_cast<const char*>(found) + 1;
    starts_.push_back(static_cast<std::uint32_t>(p - text));
  }
}

LineColumn LineTable::Locate(std::uint32_t offset) const {
  // The last start at or before the offset.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::uint32_t>(after - starts_.begin());
  return {line, offset - starts_[line - 1] + 1};
}

}  // namespace app
