#include "verifier/app/line_table.h"

#include <algorithm>
#include <cstring>

#include "verifier/support/side_by_side.h"

namespace app {

namespace {

// Below this one pass is about as quick as starting threads.
constexpr std::size_t SplitFrom = std::size_t{4} << 20;
constexpr unsigned MaxCounters = 8;

// The starts of the lines that begin in text[from, to): behind each LF.
void LineStarts(const char* text, std::size_t from, std::size_t to,
                std::vector<std::uint32_t>* starts) {
  for (std::size_t at = from; at < to;) {
    const void* found = std::memchr(text + at, '\n', to - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
    starts->push_back(static_cast<std::uint32_t>(at));
  }
}

}  // namespace

// A large text is split into pieces whose line starts are found side by
// side and then joined in order: the pass is bound by memory, which several
// cores read faster than one.
void LineTable::Build(const char* text, std::size_t length) {
  starts_.assign(1, 0);
  const unsigned pieces = length >= SplitFrom ? PiecesFor(MaxCounters, 1, MaxCounters) : 1;
  const std::size_t piece = (length + pieces - 1) / pieces;
  std::vector<std::vector<std::uint32_t>> found(pieces);
  SideBySide(pieces, [&](unsigned i) {
    LineStarts(text, std::min(length, i * piece), std::min(length, (i + 1) * piece),
               i == 0 ? &starts_ : &found[i]);
  });
  for (unsigned i = 1; i < pieces; ++i) starts_.insert(starts_.end(), found[i].begin(), found[i].end());
}

LineColumn LineTable::Locate(std::uint32_t offset) const {
  // The last start at or before the offset.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::uint32_t>(after - starts_.begin());
  return {line, offset - starts_[line - 1] + 1};
}

}  // namespace app
