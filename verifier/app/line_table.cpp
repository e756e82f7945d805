#include "verifier/app/line_table.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "verifier/support/side_by_side.h"

namespace app {

namespace {

// Below this one pass is about as quick as starting threads.
constexpr std::size_t SplitFrom = std::size_t{4} << 20;
constexpr unsigned MaxCounters = 8;

// The starts of the lines that begin in text[from, to): behind each LF.
// Lines are short (a tag or two), so a search per line would cost a call
// for a few dozen bytes: 64 bytes are compared at a time instead, and the
// LFs among them taken from the mask.
void LineStarts(const char* text, std::size_t from, std::size_t to,
                std::vector<std::uint32_t>* starts) {
  std::size_t at = from;
#if defined(__SSE2__)
  starts->reserve(starts->size() + (to - from) / 32);
  const __m128i lf = _mm_set1_epi8('\n');
  auto maskOf = [&](std::size_t offset) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + offset));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
  };
  for (; at + 64 <= to; at += 64) {
    std::uint64_t mask = maskOf(at) | maskOf(at + 16) << 16 | maskOf(at + 32) << 32 |
                         maskOf(at + 48) << 48;
    for (; mask != 0; mask &= mask - 1)
      starts->push_back(static_cast<std::uint32_t>(at + static_cast<std::size_t>(__builtin_ctzll(mask)) + 1));
  }
#endif
  for (; at < to; ++at)
    if (text[at] == '\n') starts->push_back(static_cast<std::uint32_t>(at + 1));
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
  std::size_t total = starts_.size();
  for (unsigned i = 1; i < pieces; ++i) total += found[i].size();
  starts_.reserve(total);  // one move of the first piece's starts, not one per piece
  for (unsigned i = 1; i < pieces; ++i) starts_.insert(starts_.end(), found[i].begin(), found[i].end());
}

LineColumn LineTable::Locate(std::uint32_t offset) const {
  // The last start at or before the offset.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::uint32_t>(after - starts_.begin());
  return {line, offset - starts_[line - 1] + 1};
}

}  // namespace app
