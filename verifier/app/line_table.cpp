#include "verifier/app/line_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "verifier/support/side_by_side.h"

namespace app {

namespace {

// Below this one pass is about as quick as starting threads.
constexpr std::size_t SplitFrom = std::size_t{4} << 20;
constexpr unsigned MaxCounters = 8;

// The LFs of text[from, to): 64 bytes at a time, the matches of each byte
// lane of the four groups added up and taken off a counter of its own,
// summed at least every 63 blocks so none wraps.
std::size_t CountLineFeeds(const char* text, std::size_t from, std::size_t to) {
  std::size_t at = from, count = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  auto matches = [&](std::size_t offset) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + offset)), lf);
  };
  auto add = [&](__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  };
  while (at + 64 <= to) {
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 63 && at + 64 <= to; ++k, at += 64) {
      const __m128i block = _mm_add_epi8(_mm_add_epi8(matches(at), matches(at + 16)),
                                         _mm_add_epi8(matches(at + 32), matches(at + 48)));
      lanes = _mm_sub_epi8(lanes, block);
    }
    add(lanes);
  }
  if (at + 16 <= to) {
    __m128i lanes = _mm_setzero_si128();
    for (; at + 16 <= to; at += 16) lanes = _mm_sub_epi8(lanes, matches(at));
    add(lanes);
  }
#endif
  for (; at < to; ++at) count += text[at] == '\n' ? 1 : 0;
  return count;
}

// Writes the start of the line behind each LF of text[from, to), in order,
// from `out` on, and returns where it stopped; 64 bytes are compared at a
// time and the LFs taken from the mask.
std::uint32_t* WriteLineStarts(const char* text, std::size_t from, std::size_t to,
                               std::uint32_t* out) {
  std::size_t at = from;
#if defined(__SSE2__)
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
      *out++ = static_cast<std::uint32_t>(at + static_cast<std::size_t>(__builtin_ctzll(mask)) + 1);
  }
#endif
  for (; at < to; ++at)
    if (text[at] == '\n') *out++ = static_cast<std::uint32_t>(at + 1);
  return out;
}

}  // namespace

// A large text is split into pieces whose LFs are counted side by side,
// and then the starts are written side by side, each piece straight into
// its place in the table: the passes are bound by memory, which several
// cores read faster than one, and the table is made at its size once (its
// pages first touched by the pieces that fill them), neither grown nor
// joined from copies.
//
// A text of a set's size is written in one pass into a table with room for
// a line a byte, kept from one document to the next: counting the lines
// first cost as much as writing them, and only the pages the starts fill
// are ever touched.
void LineTable::Build(const char* text, std::size_t length) {
  ForgetCount();
  Finish();
  hint_ = 0;
  if (length < SplitFrom) {
    if (capacity_ < length + 1) {
      starts_.reset(new std::uint32_t[length + 1]);
      capacity_ = length + 1;
    }
    starts_[0] = 0;
    count_ = static_cast<std::size_t>(WriteLineStarts(text, 0, length, starts_.get() + 1) -
                                      starts_.get());
    return;
  }
  const unsigned pieces = length >= SplitFrom ? PiecesFor(MaxCounters, 1, MaxCounters) : 1;
  const std::size_t piece = (length + pieces - 1) / pieces;
  auto from = [&](unsigned i) { return std::min(length, i * piece); };
  std::vector<std::size_t> before(pieces + 1, 0);
  SideBySide(pieces,
             [&](unsigned i) { before[i + 1] = CountLineFeeds(text, from(i), from(i + 1)); });
  for (unsigned i = 0; i < pieces; ++i) before[i + 1] += before[i];
  count_ = 1 + before[pieces];
  starts_.reset(new std::uint32_t[count_]);
  capacity_ = count_;
  starts_[0] = 0;
  std::uint32_t* const table = starts_.get() + 1;
  SideBySide(pieces,
             [&](unsigned i) { WriteLineStarts(text, from(i), from(i + 1), table + before[i]); });
}

// The thread that writes a large text's table from its start, a stretch at
// a time. After each stretch it publishes the starts written and then how
// far the text is done, so that a reader who finds a byte done finds every
// start up to it.
struct LineTable::Behind {
  static constexpr std::size_t Stretch = std::size_t{1} << 20;
  std::atomic<std::size_t> done{0};     // bytes of the text gone through
  std::atomic<std::size_t> written{1};  // starts in the table, the first included
  std::size_t length = 0;
  std::thread thread;
};

LineTable::LineTable() = default;
LineTable::~LineTable() { Release(); }
LineTable::LineTable(LineTable&& other) noexcept { *this = std::move(other); }

LineTable& LineTable::operator=(LineTable&& other) noexcept {
  if (this != &other) {
    Release();
    other.Finish();
    starts_ = std::move(other.starts_);
    count_ = other.count_;
    capacity_ = other.capacity_;
    hint_ = other.hint_;
    other.starts_.reset(new std::uint32_t[1]{0});
    other.count_ = other.capacity_ = 1;
    other.hint_ = 0;
  }
  return *this;
}

bool LineTable::BuildBehind(const char* text, std::size_t length) {
  Release();
  if (length == 0) {
    Build(text, length);
    return false;
  }
  hint_ = 0;
  if (length < BehindFrom) {
    count_ = 1;
    counted_ = Counted{text, length, 0, 1, 0};
    return true;
  }
  // Room for a line a byte, so that the starts are written in one pass:
  // only the pages they fill are touched.
  if (capacity_ < length + 1) {
    std::uint32_t* room = new (std::nothrow) std::uint32_t[length + 1];
    if (room == nullptr) {
      Build(text, length);
      return false;
    }
    starts_.reset(room);
    capacity_ = length + 1;
  }
  starts_[0] = 0;
  auto behind = std::make_unique<Behind>();
  behind->length = length;
  Behind* const b = behind.get();
  std::uint32_t* const table = starts_.get();
  try {
    behind->thread = std::thread([b, text, table] {
      std::uint32_t* out = table + 1;
      for (std::size_t at = 0; at < b->length;) {
        const std::size_t to = std::min(b->length, at + Behind::Stretch);
        out = WriteLineStarts(text, at, to, out);
        b->written.store(static_cast<std::size_t>(out - table), std::memory_order_release);
        b->done.store(to, std::memory_order_release);
        b->done.notify_all();
        at = to;
      }
    });
  } catch (const std::system_error&) {
    Build(text, length);
    return false;
  }
  behind_ = std::move(behind);
  count_ = 1;
  return true;
}

void LineTable::Finish() {
  if (counted_.text != nullptr) {
    const Counted counted = counted_;
    Build(counted.text, counted.length);
    return;
  }
  if (!behind_) return;
  behind_->thread.join();
  count_ = behind_->written.load(std::memory_order_acquire);
  behind_.reset();
}

std::size_t LineTable::StartsFor(std::uint32_t offset) const {
  if (!behind_) return count_;
  Behind& b = *behind_;
  // An offset past the text needs the whole table: its last line.
  const std::size_t need = std::min<std::size_t>(offset, b.length - 1) + 1;
  for (std::size_t done = b.done.load(std::memory_order_acquire); done < need;
       done = b.done.load(std::memory_order_acquire))
    b.done.wait(done, std::memory_order_acquire);
  return b.written.load(std::memory_order_acquire);
}

void LineTable::Release() {
  ForgetCount();
  Finish();
}

bool LineTable::Count(std::uint32_t offset, LineColumn* answer) const {
  Counted& c = counted_;
  const std::size_t to = std::min<std::size_t>(offset, c.length);
  if (to < c.lineStart) return false;
  if (to > c.at) {
    if (const std::size_t lineFeeds = CountLineFeeds(c.text, c.at, to); lineFeeds > 0) {
      const auto* last = static_cast<const char*>(::memrchr(c.text + c.at, '\n', to - c.at));
      c.lineStart = static_cast<std::size_t>(last - c.text) + 1;
      c.line += static_cast<std::uint32_t>(lineFeeds);
    }
    c.at = to;
  }
  *answer = {c.line, offset - static_cast<std::uint32_t>(c.lineStart) + 1};
  return true;
}

// Offsets mostly come in the order of the text, a few lines apart: the
// search goes on from the last answer, in steps that double, before it
// halves, and starts from the beginning only for an offset before it.
LineColumn LineTable::Locate(std::uint32_t offset) const {
  if (counted_.text != nullptr) {
    LineColumn answer;
    if (Count(offset, &answer)) return answer;
    // Before the line last answered: the whole table, from here on.
    const_cast<LineTable*>(this)->Finish();
  }
  const std::size_t n = StartsFor(offset);
  const std::uint32_t* const starts = starts_.get();
  std::size_t lo = hint_ < n && starts[hint_] <= offset ? hint_ : 0;
  std::size_t step = 1, hi = lo + 1;
  while (hi < n && starts[hi] <= offset) {
    lo = hi;
    step *= 2;
    hi = lo + step;
  }
  hi = std::min(hi, n);
  // The last start at or before the offset, in [lo, hi).
  const std::uint32_t* const after = std::upper_bound(starts + lo, starts + hi, offset);
  const auto line = static_cast<std::uint32_t>(after - starts);
  hint_ = line - 1;
  return {line, offset - starts[line - 1] + 1};
}

}  // namespace app
