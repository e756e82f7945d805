#include "verifier/lsp/message_framing.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/sys.h"

namespace lsp {

namespace {

constexpr std::string_view kLengthField = "content-length";

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The length a header block names: -1 when it names none, -2 when the
// value is not a number that fits.
long long LengthOf(std::string_view headers, std::string* error) {
  long long length = -1;
  while (!headers.empty()) {
    const std::size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);
    line = Trim(line);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      *error = "header line without a colon: '" + std::string(line.substr(0, 80)) + "'";
      return -2;
    }
    if (!EqualFolded(Trim(line.substr(0, colon)), kLengthField)) continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    long long n = 0;
    if (value.empty() || value.size() > 12) {
      *error = "Content-Length is not a number: '" + std::string(value.substr(0, 40)) + "'";
      return -2;
    }
    for (char c : value) {
      if (c < '0' || c > '9') {
        *error = "Content-Length is not a number: '" + std::string(value) + "'";
        return -2;
      }
      n = n * 10 + (c - '0');
    }
    length = n;
  }
  if (length < 0) *error = "header block without Content-Length";
  return length;
}

// Where the next Content-Length header begins, at or after from, or npos.
// Looked for anywhere, not only at a line's start: the bytes before it are
// the rest of a message whose length was not known.
std::size_t NextHeaderStart(const std::string& buffer, std::size_t from) {
  for (std::size_t at = from; at < buffer.size(); ++at) {
    const std::size_t room = buffer.size() - at;
    const std::size_t n = room < kLengthField.size() ? room : kLengthField.size();
    if (EqualFolded(std::string_view(buffer).substr(at, n), kLengthField.substr(0, n))) return at;
  }
  return std::string::npos;
}

}  // namespace

bool MessageReader::Fill() {
  char chunk[65536];
  for (;;) {
    const ssize_t got = win::sys::Read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

void MessageReader::Compact() {
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
}

ReadOutcome MessageReader::Next(std::string* body, std::string* error) {
  for (;;) {
    if (skipping_) {
      const std::size_t at = NextHeaderStart(buffer_, start_);
      if (at == std::string::npos) {
        // Keep a tail that may be the start of the header's name.
        const std::size_t keep = kLengthField.size();
        if (buffer_.size() - start_ > keep) start_ = buffer_.size() - keep;
        Compact();
        if (!Fill()) return ReadOutcome::End;
        continue;
      }
      // A partial name at the end of the buffer needs more bytes to tell.
      if (buffer_.size() - at < kLengthField.size()) {
        start_ = at;
        Compact();
        if (!Fill()) return ReadOutcome::End;
        continue;
      }
      start_ = at;
      skipping_ = false;
    }
    const std::size_t blank = buffer_.find("\r\n\r\n", start_);
    const std::size_t bare = buffer_.find("\n\n", start_);
    std::size_t headerEnd = std::string::npos, bodyStart = 0;
    if (blank != std::string::npos && (bare == std::string::npos || blank <= bare)) {
      headerEnd = blank;
      bodyStart = blank + 4;
    } else if (bare != std::string::npos) {
      headerEnd = bare;
      bodyStart = bare + 2;
    }
    if (headerEnd == std::string::npos) {
      if (buffer_.size() - start_ > 65536) {
        *error = "header block longer than 65536 bytes";
        start_ = buffer_.size();
        skipping_ = true;
        return ReadOutcome::Malformed;
      }
      Compact();
      if (!Fill()) return ReadOutcome::End;
      continue;
    }
    const long long length =
        LengthOf(std::string_view(buffer_).substr(start_, headerEnd - start_), error);
    if (length < 0 || static_cast<unsigned long long>(length) > MessageLimit) {
      if (length >= 0) *error = "message of " + std::to_string(length) + " bytes is too large";
      start_ = bodyStart;
      skipping_ = true;
      return ReadOutcome::Malformed;
    }
    const auto size = static_cast<std::size_t>(length);
    while (buffer_.size() - bodyStart < size) {
      const std::size_t offset = bodyStart - start_;
      Compact();
      bodyStart = offset;
      if (!Fill()) return ReadOutcome::End;
    }
    body->assign(buffer_, bodyStart, size);
    start_ = bodyStart + size;
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    }
    return ReadOutcome::Message;
  }
}

bool WriteMessage(int fd, const std::string& body) {
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  frame += body;
  return win::sys::WriteFully(fd, frame.data(), frame.size()) == static_cast<long>(frame.size());
}

}  // namespace lsp
