// The json format: one document at the end, described by
// schema/xrefscan-results.schema.json. It is written as it is walked, not
// built as a tree first: a run of many thousand verdicts would otherwise
// spend more time on the tree than on the verification.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "verifier/app/result_format.h"
#include "verifier/scanner/byte_runs.h"

namespace app {
namespace {

const char* StandingWord(Standing standing) {
  switch (standing) {
    case Standing::Excluded: return "excluded";
    case Standing::Known: return "known";
    case Standing::New: break;
  }
  return "new";
}

// The bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash.
struct PlainBytes {
  bool plain[256];
  constexpr PlainBytes() : plain{} {
    for (int c = 0x20; c <= 0x7E; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlainBytes;

// How many of text's first bytes are plain, sixteen looked at a time: a
// byte below 0x20 or from 0x80 on is negative or small as a signed byte.
// The last few bytes are looked at in a group of sixteen too when the group
// lies within one page (the bytes past the text are left out of the
// answer), else one by one.
ZUVA_GROUP_LOAD std::size_t PlainLength(std::string_view text) {
  std::size_t i = 0;
#if ZUVA_SCANNER_GROUPS
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  auto badBits = [&](const char* p) {
    const __m128i v = scanner::detail::LoadGroup(p);
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)))));
  };
  for (; i + 16 <= text.size(); i += 16)
    if (const unsigned bad = badBits(text.data() + i); bad != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(bad));
  if (i < text.size() && scanner::detail::GroupFitsPage(text.data() + i)) {
    const std::size_t rest = text.size() - i;
    const unsigned bad = badBits(text.data() + i) & ((1u << rest) - 1);
    return bad != 0 ? i + static_cast<std::size_t>(__builtin_ctz(bad)) : text.size();
  }
#endif
  while (i < text.size() && kPlainBytes.plain[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// Writes JSON to a stream: members and elements are separated and indented
// as they come, and the text goes out in pieces of 64 KB from one buffer,
// so that a document of many megabytes is never held whole (growing it
// touched twice its size in fresh memory). Strings are escaped by the JSON
// library; bytes that are not UTF-8 (names and values in an old code page)
// are replaced rather than ending the document half written.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* file) : file_(file), buffer_(new char[Piece]) {}

  // Writes what is left; false when any piece could not be written.
  bool Finish() {
    Append('\n');
    Write();
    return !failed_;
  }

  void Open(char bracket) {
    Separate();
    Append(bracket);
    first_.push_back(1);
  }
  void Close(char bracket) {
    const bool empty = first_.back() != 0;
    first_.pop_back();
    if (!empty) Indent();
    Append(bracket);
  }
  // Keys are the format's own names, which need no escape.
  template <std::size_t N>
  void Key(const char (&name)[N]) {
    static_assert(N + 3 <= Piece);
    Separate();
    char* at = Room(N + 3);
    *at = '"';
    std::memcpy(at + 1, name, N - 1);
    std::memcpy(at + N, "\": ", 3);
    used_ += N + 3;
    afterKey_ = true;
  }
  void String(std::string_view text) {
    Separate();
    Escaped(text);
  }
  void Number(unsigned long long n) {
    Separate();
    char digits[24];
    const auto done = std::to_chars(digits, digits + sizeof digits, n);
    Append(digits, static_cast<std::size_t>(done.ptr - digits));
  }
  void Bool(bool b) {
    Separate();
    if (b)
      Append("true", 4);
    else
      Append("false", 5);
  }
  void Null() {
    Separate();
    Append("null", 4);
  }

  template <std::size_t N, typename T>
  void Member(const char (&name)[N], const T& value) {
    Key(name);
    Put(value);
  }
  // A member that is null when `absent`.
  template <std::size_t N>
  void MemberOrNull(const char (&name)[N], bool absent, const std::string& value) {
    Key(name);
    if (absent)
      Null();
    else
      String(value);
  }
  void Put(const std::string& s) { String(s); }
  void Put(const char* s) { String(s); }
  void Put(bool b) { Bool(b); }
  void Put(int n) { Number(static_cast<unsigned long long>(n < 0 ? 0 : n)); }
  void Put(unsigned n) { Number(n); }
  void Put(unsigned long n) { Number(n); }
  void Put(unsigned long long n) { Number(n); }
  void Put(std::nullptr_t) { Null(); }

 private:
  static constexpr std::size_t Piece = std::size_t{1} << 16;

  void Write() {
    if (!failed_ && used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_)
      failed_ = true;
    used_ = 0;
  }
  void Append(const char* bytes, std::size_t n) {
    if (n > Piece - used_) {
      Write();
      if (n > Piece) {  // a value longer than a piece goes out on its own
        if (!failed_ && std::fwrite(bytes, 1, n, file_) != n) failed_ = true;
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Append(char c) {
    if (used_ == Piece) Write();
    buffer_[used_++] = c;
  }
  // Where n more bytes go (n at most a piece), the buffer written out
  // first when they would not fit; the caller adds them to used_.
  char* Room(std::size_t n) {
    if (n > Piece - used_) Write();
    return buffer_.get() + used_;
  }

  // Most names and labels need no escape at all: those are copied; the
  // library escapes the rest.
  void Escaped(std::string_view text) {
    if (PlainLength(text) < text.size()) {
      Append(nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace));
      return;
    }
    if (text.size() + 2 > Piece) {
      Append('"');
      Append(text);
      Append('"');
      return;
    }
    char* at = Room(text.size() + 2);
    *at = '"';
    std::memcpy(at + 1, text.data(), text.size());
    at[text.size() + 1] = '"';
    used_ += text.size() + 2;
  }

  // Before a value or a key: the comma and the line break its place needs.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (first_.back() == 0) Append(',');
    first_.back() = 0;
    Indent();
  }
  void Indent() {
    static constexpr char kLineAndSpaces[] = "\n                                ";
    const std::size_t width = 1 + 2 * first_.size();
    if (width < sizeof kLineAndSpaces) {
      std::memcpy(Room(sizeof kLineAndSpaces), kLineAndSpaces, sizeof kLineAndSpaces);
      used_ += width;
      return;
    }
    Append('\n');
    for (std::size_t i = 1; i < width; ++i) Append(' ');
  }

  std::FILE* const file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::vector<char> first_;  // per open bracket: nothing in it yet (not bits: read at every value)
  bool afterKey_ = false;
};

// FrameName's answer, without a copy of the label.
void FrameNameOf(JsonWriter& w, const std::string& label, int number) {
  if (label.empty())
    w.String(FrameName(label, number));
  else
    w.String(label);
}

void Place(JsonWriter& w, const Finding& f) {
  w.Member("file", f.relative);
  w.Member("path", f.file);
  w.Member("line", f.where.line);
  w.Member("column", f.where.column);
}

void NotFound(JsonWriter& w, const Finding& f) {
  w.Open('{');
  Place(w, f);
  w.Member("kind", checks::EntryKindWord(f.kind));
  w.Member("target", f.target);
  w.Member("tag", f.tag);
  w.Member("attribute", f.attribute);
  w.Key("frame");
  if (f.inDocumentHeader)
    w.Null();
  else
    FrameNameOf(w, f.frame, f.frameNumber);
  w.Member("frameNumber", f.frameNumber);
  w.Member("inDocumentHeader", f.inDocumentHeader);
  w.MemberOrNull("pictureLink", f.pictureLink.empty(), f.pictureLink);
  w.Member("standing", StandingWord(f.standing));
  // Made in one buffer that keeps its room from one verdict to the next.
  thread_local std::string message;
  message.clear();
  AppendFindingMessage(message, f);
  w.Member("message", message);
  w.Close('}');
}

void Warning(JsonWriter& w, const Finding& f) {
  w.Open('{');
  Place(w, f);
  w.Member("code", f.code);
  w.Member("message", f.message);
  w.Close('}');
}

void Document(JsonWriter& w, const DocumentOutcome& d) {
  w.Open('{');
  w.Member("file", d.relative);
  w.Member("path", d.file);
  w.Member("frames", d.frames);
  w.Key("framesVerified");
  w.Open('[');
  for (const FrameOutcome& frame : d.verified) {
    w.Open('{');
    w.Member("number", frame.number);
    w.Key("label");
    FrameNameOf(w, frame.label, frame.number);
    w.Close('}');
  }
  w.Close(']');
  w.Member("references", d.references);
  w.Member("notFound", d.notFound);
  w.Member("completed", d.completed);
  w.MemberOrNull("reason", d.completed, d.reason);
  w.Close('}');
}

class JsonFormat : public ResultFormat {
 public:
  bool Found(const Finding&, std::FILE*) override { return true; }

  bool Finish(const Results& results, std::FILE* out) override {
    JsonWriter w(out);
    w.Open('{');
    w.Key("tool");
    w.Open('{');
    w.Member("name", "xrefscan");
    w.Member("version", ZUVA_VERSION);
    w.Close('}');
    w.Member("startDirectory", results.startDirectory);

    unsigned long references = 0, completed = 0;
    w.Key("documents");
    w.Open('[');
    for (const DocumentOutcome& d : results.documents) {
      Document(w, d);
      references += d.references;
      if (d.completed) ++completed;
    }
    w.Close(']');

    unsigned long counts[3] = {0, 0, 0};  // by Standing
    unsigned long warnings = 0;
    w.Key("notFound");
    w.Open('[');
    for (const Finding& f : results.findings) {
      if (f.severity == Severity::Warning) {
        ++warnings;
        continue;
      }
      ++counts[static_cast<int>(f.standing)];
      if (Carried(f)) NotFound(w, f);
    }
    w.Close(']');
    w.Key("warnings");
    w.Open('[');
    for (const Finding& f : results.findings)
      if (f.severity == Severity::Warning) Warning(w, f);
    w.Close(']');

    w.Key("summary");
    w.Open('{');
    w.Member("documents", static_cast<unsigned long>(results.documents.size()));
    w.Member("completed", completed);
    w.Member("references", references);
    w.Member("notFound", counts[0] + counts[1] + counts[2]);
    w.Member("excluded", counts[static_cast<int>(Standing::Excluded)]);
    w.Member("known", counts[static_cast<int>(Standing::Known)]);
    w.Member("new", counts[static_cast<int>(Standing::New)]);
    w.Member("warnings", warnings);
    w.Key("failedDocuments");
    w.Open('[');
    for (const DocumentOutcome& d : results.documents)
      if (!d.completed) w.String(d.relative);
    w.Close(']');
    w.Member("interrupted", results.interrupted);
    w.Close('}');
    w.Close('}');
    return w.Finish();
  }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeJsonFormat() { return std::make_unique<JsonFormat>(); }

}  // namespace app
