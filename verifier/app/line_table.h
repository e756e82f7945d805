// Line and column of a byte offset in a document, from a table of the
// places where its lines start, built in one pass over the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace app {

struct LineColumn {
  std::uint32_t line;    // from 1
  std::uint32_t column;  // from 1, in bytes
};

class LineTable {
 public:
  // Forgets the old table and records where each line of text starts
  // (a line ends with LF; a CR before it belongs to the line).
  void Build(const char* text, std::size_t length);
  // An offset past the text lies on the last line. Not for two threads at
  // once: it keeps where it last looked.
  LineColumn Locate(std::uint32_t offset) const;
  std::size_t LineCount() const { return count_; }

 private:
  // Where each line starts, in order; the first line starts at 0.
  std::unique_ptr<std::uint32_t[]> starts_{new std::uint32_t[1]{0}};
  std::size_t count_ = 1;
  std::size_t capacity_ = 1;  // the starts the table has room for
  mutable std::size_t hint_ = 0;  // the line of the last answer, less one
};

}  // namespace app
