// The json format: one document at the end, described by
// schema/xrefscan-results.schema.json. It is written as it is walked, not
// built as a tree first: a run of many thousand verdicts would otherwise
// spend more time on the tree than on the verification.
#include <nlohmann/json.hpp>

#include "verifier/app/result_format.h"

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

// Appends JSON to a text: members and elements are separated and indented
// as they come. Strings are escaped by the JSON library; bytes that are not
// UTF-8 (names and values in an old code page) are replaced rather than
// ending the document half written.
class JsonWriter {
 public:
  explicit JsonWriter(std::string* out) : out_(*out) {}

  void Open(char bracket) {
    Separate();
    out_ += bracket;
    first_.push_back(true);
  }
  void Close(char bracket) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) Indent();
    out_ += bracket;
  }
  void Key(const char* name) {
    Separate();
    Escaped(name);
    out_ += ": ";
    afterKey_ = true;
  }
  void String(const std::string& text) {
    Separate();
    Escaped(text);
  }
  void Number(unsigned long long n) {
    Separate();
    out_ += std::to_string(n);
  }
  void Bool(bool b) {
    Separate();
    out_ += b ? "true" : "false";
  }
  void Null() {
    Separate();
    out_ += "null";
  }

  template <typename T>
  void Member(const char* name, const T& value) {
    Key(name);
    Put(value);
  }
  // A member that is null when `absent`.
  void MemberOrNull(const char* name, bool absent, const std::string& value) {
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
  // Most names and labels need no escape at all: those are copied; the
  // library escapes the rest.
  void Escaped(const std::string& text) {
    bool plain = true;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
        plain = false;
        break;
      }
    }
    if (!plain) {
      out_ += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    out_ += '"';
    out_ += text;
    out_ += '"';
  }

  // Before a value or a key: the comma and the line break its place needs.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    Indent();
  }
  void Indent() {
    out_ += '\n';
    out_.append(2 * first_.size(), ' ');
  }

  std::string& out_;
  std::vector<bool> first_;  // per open bracket: nothing in it yet
  bool afterKey_ = false;
};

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
  w.MemberOrNull("frame", f.inDocumentHeader,
                 f.inDocumentHeader ? std::string() : FrameName(f.frame, f.frameNumber));
  w.Member("frameNumber", f.frameNumber);
  w.Member("inDocumentHeader", f.inDocumentHeader);
  w.MemberOrNull("pictureLink", f.pictureLink.empty(), f.pictureLink);
  w.Member("standing", StandingWord(f.standing));
  w.Member("message", FindingMessage(f));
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
    w.Member("label", FrameName(frame.label, frame.number));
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
    std::string text;
    JsonWriter w(&text);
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
    text += '\n';
    return PutText(text, out);
  }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeJsonFormat() { return std::make_unique<JsonFormat>(); }

}  // namespace app
