// Line and column of a byte offset in a document, from a table of the
// places where its lines start, built in one pass over the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace app {

struct LineColumn {
  std::uint32_t line;    // from 1
  std::uint32_t column;  // from 1, in bytes
};

class LineTable {
 public:
  LineTable();
  ~LineTable();
  LineTable(LineTable&& other) noexcept;
  LineTable& operator=(LineTable&& other) noexcept;
  LineTable(const LineTable&) = delete;
  LineTable& operator=(const LineTable&) = delete;

  // Forgets the old table and records where each line of text starts
  // (a line ends with LF; a CR before it belongs to the line).
  void Build(const char* text, std::size_t length);
  // As Build, but a large text's table is written by a thread of its own
  // while the caller goes on, and a look-up waits only until the thread has
  // passed the offset asked for: the walk of a large document need not
  // wait for the table of all its lines. True when a thread was started:
  // the text must then stay as it is until Finish returns. A short text,
  // or a thread that cannot be had, is built at once (false).
  bool BuildBehind(const char* text, std::size_t length);
  // Returns once the table is whole (at once when no thread builds it).
  void Finish();
  // Texts from this length on are built behind.
  static constexpr std::size_t BehindFrom = std::size_t{4} << 20;

  // An offset past the text lies on the last line. Not for two threads at
  // once: it keeps where it last looked.
  LineColumn Locate(std::uint32_t offset) const;
  std::size_t LineCount() const {
    const_cast<LineTable*>(this)->Finish();
    return count_;
  }

 private:
  struct Behind;
  // The starts written so far, enough for every offset below `offset`.
  std::size_t StartsFor(std::uint32_t offset) const;

  // Where each line starts, in order; the first line starts at 0.
  std::unique_ptr<std::uint32_t[]> starts_{new std::uint32_t[1]{0}};
  std::size_t count_ = 1;
  std::size_t capacity_ = 1;  // the starts the table has room for
  mutable std::size_t hint_ = 0;  // the line of the last answer, less one
  std::unique_ptr<Behind> behind_;  // the thread writing the table, while it runs
};

}  // namespace app
