// Line and column of a byte offset in a document, from a table of the
// places where its lines start, built in one pass over the text, or from
// its line feeds counted as the offsets are asked for.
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
  // As Build, but the table is made as the look-ups need it. A large
  // text's table is written by a thread of its own while the caller goes
  // on, and a look-up waits only until the thread has passed the offset
  // asked for: the walk of a large document need not wait for the table of
  // all its lines. A shorter text's lines are counted from one look-up to
  // the next, which mostly come in the order of the text: a document's
  // verdicts then cost one count of the LFs up to the last of them instead
  // of a table of every line. True when the table needs the text from
  // then on: it must stay as it is until Finish or Release returns. An
  // empty text, or a large one without a thread to be had, is built at
  // once (false).
  bool BuildBehind(const char* text, std::size_t length);
  // Returns once the table is whole and no longer needs the text.
  void Finish();
  // The text may go and no look-up is to come until the next build: a
  // thread writing the table is waited for, and a table counted as asked
  // forgets the text.
  void Release();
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
  // The answer for a table counted as asked; false when the offset lies
  // before the line of the last answer, which only the whole table gives.
  bool Count(std::uint32_t offset, LineColumn* answer) const;
  void ForgetCount() { counted_ = Counted{}; }

  // Counting as asked: the text, and how far its LFs are counted.
  struct Counted {
    const char* text = nullptr;  // while counting
    std::size_t length = 0;
    std::size_t at = 0;         // LFs before here are counted
    std::uint32_t line = 1;     // the line `at` lies on
    std::size_t lineStart = 0;  // where that line starts
  };
  mutable Counted counted_;

  // Where each line starts, in order; the first line starts at 0.
  std::unique_ptr<std::uint32_t[]> starts_{new std::uint32_t[1]{0}};
  std::size_t count_ = 1;
  std::size_t capacity_ = 1;  // the starts the table has room for
  mutable std::size_t hint_ = 0;  // the line of the last answer, less one
  std::unique_ptr<Behind> behind_;  // the thread writing the table, while it runs
};

}  // namespace app
