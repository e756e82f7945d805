// The choice of format, and the line formats.
#include "verifier/app/result_format.h"

#include "verifier/app/verdict_line.h"

namespace app {
namespace {

bool Put(const std::string& text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

class TextFormat : public ResultFormat {
 public:
  bool Found(const Finding& finding, std::FILE* out) override {
    return Put(FormatFindingLine(finding), out);
  }
  bool Finish(const Results&, std::FILE*) override { return true; }
};

}  // namespace

std::string FormatFindingLine(const Finding& finding) {
  checks::Verdict verdict;
  verdict.kind = finding.kind;
  verdict.value = finding.target;
  verdict.tag = finding.tag;
  verdict.attribute = finding.attribute;
  verdict.frameLabel = finding.frame;
  return FormatVerdictLine(finding.file, finding.where, verdict, finding.inDocumentHeader);
}

std::unique_ptr<ResultFormat> MakeResultFormat(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text:
    default:
      return std::make_unique<TextFormat>();
  }
}

}  // namespace app
