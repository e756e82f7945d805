#include "verifier/app/line_table.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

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
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned pieces = length >= SplitFrom ? std::min(cores, MaxCounters) : 1;
  if (pieces < 2) {
    LineStarts(text, 0, length, &starts_);
    return;
  }
  const std::size_t piece = (length + pieces - 1) / pieces;
  std::vector<std::vector<std::uint32_t>> found(pieces);
  std::vector<std::thread> workers;
  unsigned started = 1;
  try {
    for (; started < pieces; ++started)
      workers.emplace_back(LineStarts, text, started * piece,
                           std::min(length, (started + 1) * piece), &found[started]);
  } catch (const std::system_error&) {
    // No more threads: the pieces left are done here.
  }
  LineStarts(text, 0, std::min(length, piece), &starts_);
  for (unsigned i = started; i < pieces; ++i)
    LineStarts(text, i * piece, std::min(length, (i + 1) * piece), &found[i]);
  for (std::thread& worker : workers) worker.join();
  for (unsigned i = 1; i < pieces; ++i) starts_.insert(starts_.end(), found[i].begin(), found[i].end());
}

LineColumn LineTable::Locate(std::uint32_t offset) const {
  // The last start at or before the offset.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::uint32_t>(after - starts_.begin());
  return {line, offset - starts_[line - 1] + 1};
}

}  // namespace app
