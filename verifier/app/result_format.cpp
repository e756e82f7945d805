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
  bool ReadsFindingsAtFinish() const override { return false; }
};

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

namespace {

VerdictParts PartsOf(const Finding& finding) {
  return {finding.kind,  finding.target, finding.tag, finding.attribute,
          finding.frame, finding.inDocumentHeader};
}

}  // namespace

std::string FormatFindingLine(const Finding& finding) {
  if (finding.severity == Severity::Warning)
    return FormatWarningLine(finding.file, finding.where, finding.code, finding.message);
  return FormatVerdictLine(finding.file, finding.where, PartsOf(finding));
}

std::string FindingMessage(const Finding& finding) {
  if (finding.severity == Severity::Warning)
    return FormatWarningMessage(finding.code, finding.message);
  return FormatVerdictMessage(PartsOf(finding));
}

void AppendFindingMessage(std::string& out, const Finding& finding) {
  if (finding.severity == Severity::Warning)
    out += FormatWarningMessage(finding.code, finding.message);
  else
    AppendVerdictMessage(out, PartsOf(finding));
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
    case OutputFormat::Html:
      return MakeHtmlFormat(nullptr);
    case OutputFormat::Text:
    default:
      return std::make_unique<TextFormat>();
  }
}

namespace {

class SilentFormat : public ResultFormat {
 public:
  bool Found(const Finding&, std::FILE*) override { return true; }
  bool Finish(const Results&, std::FILE*) override { return true; }
  bool ReadsFindingsAtFinish() const override { return false; }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeSilentFormat() { return std::make_unique<SilentFormat>(); }

}  // namespace app
