// The protocol's base layer: messages framed by a Content-Length header,
// read from and written to file descriptors through the system-call seam.
#pragma once
#include <string>

namespace lsp {

enum class ReadOutcome {
  Message,    // *body holds one message's bytes
  Malformed,  // a header block without a usable Content-Length; *error says why
  End,        // the input ended (or failed) between messages
};

class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) {}

  // The next message. After Malformed the reader has passed over the bad
  // header block and what follows it up to the next Content-Length
  // header, so that the next call finds the next message.
  // A body cut short by the end of the input is End.
  ReadOutcome Next(std::string* body, std::string* error);
  // Whether bytes are waiting in the reader's own buffer (a poll on the
  // descriptor would not see them).
  bool Buffered() const { return start_ < buffer_.size(); }

 private:
  // Appends what one read gives; false at the end of the input or on error.
  bool Fill();
  void Compact();

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool skipping_ = false;  // looking for the next header after a bad one
};

// Writes one framed message whole. Returns false when the descriptor
// refuses it (errno tells why); part of it may have been written then.
bool WriteMessage(int fd, const std::string& body);

// Bodies larger than this are refused as malformed without being held.
constexpr std::size_t MessageLimit = 256u << 20;

}  // namespace lsp
