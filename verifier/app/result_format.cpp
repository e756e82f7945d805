// The choice of format, and the text format.
#include "verifier/app/result_format.h"

#include "verifier/app/verdict_line.h"

namespace app {
namespace {

class TextFormat : public ResultFormat {
 public:
  bool Found(const Finding& finding, std::FILE* out) override {
    if (!Carried(finding)) return true;
    return PutText(FormatFindingLine(finding), out);
  }
  bool Finish(const Results&, std::FILE*) override { return true; }
};

// What follows the place and the severity word of a line.
std::string AfterSeverity(const std::string& line) {
  const std::size_t error = line.find(": error: ");
  const std::size_t warning = line.find(": warning: ");
  const std::size_t at = std::min(error, warning);
  if (at == std::string::npos) return line;
  std::string rest = line.substr(at + (at == error ? 9 : 11));
  if (!rest.empty() && rest.back() == '\n') rest.pop_back();
  return rest;
}

}  // namespace

bool PutText(const std::string& text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool Carried(const Finding& finding) {
  return finding.severity == Severity::Warning || finding.standing != Standing::Excluded;
}

std::string FrameName(const std::string& label, int number) {
  return label.empty() ? "#" + std::to_string(number) : label;
}

std::string FormatFindingLine(const Finding& finding) {
  if (finding.severity == Severity::Warning)
    return FormatWarningLine(finding.file, finding.where, finding.code, finding.message);
  checks::Verdict verdict;
  verdict.kind = finding.kind;
  verdict.value = finding.target;
  verdict.tag = finding.tag;
  verdict.attribute = finding.attribute;
  verdict.frameLabel = finding.frame;
  return FormatVerdictLine(finding.file, finding.where, verdict, finding.inDocumentHeader);
}

// Without a file name the severity word is the first ": error: " or
// ": warning: " of the line, whatever the message holds.
std::string FindingMessage(const Finding& finding) {
  Finding placeless = finding;
  placeless.file.clear();
  return AfterSeverity(FormatFindingLine(placeless));
}

std::unique_ptr<ResultFormat> MakeResultFormat(OutputFormat format) {
  switch (format) {
    case OutputFormat::Json:
      return MakeJsonFormat();
    case OutputFormat::Sarif:
      return MakeSarifFormat();
    case OutputFormat::Junit:
      return MakeJunitFormat();
    case OutputFormat::Github:
      return MakeGithubFormat();
    case OutputFormat::Text:
    default:
      return std::make_unique<TextFormat>();
  }
}

}  // namespace app
