// The text of a document, read in slices side by side when it is large.
#include "verifier/frameindex/read_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/files.h"
#include "platform/sys.h"
#include "verifier/support/side_by_side.h"

namespace frameindex {

namespace {

// Below this a single read is about as quick as starting threads.
constexpr win::DWORD SlicedFrom = win::DWORD{4} << 20;
// Slices begin on the block's huge-page boundaries, so that no two
// threads fault in the same page.
constexpr std::size_t SliceUnit = std::size_t{2} << 20;
constexpr unsigned MaxReaders = 8;

}  // namespace

win::DWORD ReadText(win::HFILE file, char* text, win::DWORD count) {
  const std::size_t total = count;
  const std::size_t units = (total + SliceUnit - 1) / SliceUnit;
  // Two at least, so that a large text is read the same way everywhere.
  const unsigned readers = count >= SlicedFrom ? app::PiecesFor(units, 2, MaxReaders) : 1;
  struct stat st;
  const long start = readers > 1 ? win::_llseek(file, 0, win::FILE_CURRENT) : -1;
  // One read takes the whole text: the pieces of a read through a
  // 32,768-byte buffer would each be a call of their own.
  if (readers < 2 || start < 0 || win::sys::Fstat(file, &st) != 0 || !S_ISREG(st.st_mode))
    return win::_lread(file, text, count) == static_cast<long>(count) ? count : 0;

  const std::size_t slice = (units + readers - 1) / readers * SliceUnit;
  std::atomic<bool> failed{false};
  app::SideBySide(readers, [&](unsigned i) {
    const std::size_t from = std::min(total, i * slice);
    const std::size_t length = std::min(total, from + slice) - from;
    const long got =
        win::sys::ReadFullyAt(file, text + from, length, start + static_cast<off_t>(from));
    if (got < 0 || static_cast<std::size_t>(got) != length) failed = true;
  });
  if (failed) return 0;
  win::_llseek(file, start + static_cast<long>(count), win::FILE_BEGIN);
  return count;
}

}  // namespace frameindex
