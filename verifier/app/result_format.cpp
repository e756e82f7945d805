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


// The verdict of a finding not found, in one verdict whose strings keep
// the room the longest one so far needed, instead of being made anew for
// each line: valid until the next call in the thread.
const checks::Verdict& ReusedVerdictOf(const Finding& finding) {
  thread_local checks::Verdict verdict;
  verdict.kind = finding.kind;
  verdict.value.assign(finding.target);
  verdict.tag.assign(finding.tag);
  verdict.attribute.assign(finding.attribute);
  verdict.frameLabel.assign(finding.frame);
  return verdict;
}

}  // namespace

std::string FormatFindingLine(const Finding& finding) {
  if (finding.severity == Severity::Warning)
    return FormatWarningLine(finding.file, finding.where, finding.code, finding.message);
  return FormatVerdictLine(finding.file, finding.where, ReusedVerdictOf(finding),
                           finding.inDocumentHeader);
}

std::string FindingMessage(const Finding& finding) {
  if (finding.severity == Severity::Warning)
    return FormatWarningMessage(finding.code, finding.message);
  return FormatVerdictMessage(ReusedVerdictOf(finding), finding.inDocumentHeader);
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
