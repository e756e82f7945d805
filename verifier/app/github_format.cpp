// The github format: a workflow command per finding, printed the moment it
// is made, which GitHub Actions shows as an annotation on the line.
#include "verifier/app/result_format.h"

namespace app {
namespace {

// The escaping of the runner's command parser: data needs '%', CR and LF
// escaped; a property value also ':' and ',', which would end it.
std::string Escape(const std::string& text, bool property) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += ch;
    }
  }
  return out;
}

class GithubFormat : public ResultFormat {
 public:
  bool Found(const Finding& f, std::FILE* out) override {
    if (!Carried(f)) return true;
    const bool warning = f.severity == Severity::Warning;
    const char* command = warning ? "warning" : f.standing == Standing::Known ? "notice" : "error";
    const std::string title =
        warning ? f.code : std::string("NOT FOUND: ") + checks::EntryKindWord(f.kind);
    const std::string line = std::string("::") + command + " file=" + Escape(f.relative, true) +
                             ",line=" + std::to_string(f.where.line) +
                             ",col=" + std::to_string(f.where.column) +
                             ",title=" + Escape(title, true) + "::" +
                             Escape(FindingMessage(f), false) + "\n";
    return PutText(line, out);
  }
  bool Finish(const Results&, std::FILE*) override { return true; }
  bool ReadsFindingsAtFinish() const override { return false; }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeGithubFormat() { return std::make_unique<GithubFormat>(); }

}  // namespace app
