// The junit format: one test suite per document verified, one test case
// per frame verified, a failure per NOT FOUND verdict found in it; a
// document that could not be verified whole has an error case saying why.
#include <map>

#include "verifier/app/result_format.h"

namespace app {
namespace {

// Text for an attribute or element of XML 1.0, which cannot hold most
// control characters at all: those are written as \xNN.
std::string Xml(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if ((c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') || c == 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string Place(const Finding& f) {
  return f.relative + ":" + std::to_string(f.where.line) + ":" + std::to_string(f.where.column);
}

class JunitFormat : public ResultFormat {
 public:
  bool Found(const Finding&, std::FILE*) override { return true; }

  bool Finish(const Results& results, std::FILE* out) override {
    std::string suites;
    unsigned long tests = 0, failures = 0, errors = 0;
    for (std::size_t d = 0; d < results.documents.size(); ++d) {
      const DocumentOutcome& doc = results.documents[d];
      // The failures of each frame verified, by frame number; the document
      // header is checked with the first frame.
      std::map<int, std::string> failed;
      std::map<int, unsigned long> failedCount;
      std::string warnings;
      for (const Finding& f : results.findings) {
        if (f.document != static_cast<int>(d)) continue;
        if (f.severity == Severity::Warning) {
          warnings += Place(f) + ": warning: " + FindingMessage(f) + "\n";
          continue;
        }
        if (f.standing != Standing::New) continue;
        const int frame = f.frameNumber > 0 ? f.frameNumber : 1;
        failed[frame] += "      <failure type=\"" + Xml(checks::EntryKindWord(f.kind)) +
                         "\" message=\"" + Xml(FindingMessage(f)) + "\">" +
                         Xml(Place(f)) + "</failure>\n";
        ++failedCount[frame];
      }
      std::string cases;
      unsigned long suiteFailures = 0, suiteTests = 0;
      for (const FrameOutcome& frame : doc.verified) {
        ++suiteTests;
        cases += "    <testcase classname=\"" + Xml(doc.relative) + "\" name=\"" +
                 Xml(FrameName(frame.label, frame.number)) + "\"";
        const auto it = failed.find(frame.number);
        if (it == failed.end()) {
          cases += "/>\n";
          continue;
        }
        suiteFailures += failedCount[frame.number];
        cases += ">\n" + it->second + "    </testcase>\n";
      }
      unsigned long suiteErrors = 0;
      if (!doc.completed) {
        ++suiteTests;
        ++suiteErrors;
        cases += "    <testcase classname=\"" + Xml(doc.relative) +
                 "\" name=\"verification\">\n      <error message=\"" +
                 Xml(doc.reason.empty() ? "not completed" : doc.reason) + "\"/>\n    </testcase>\n";
      }
      suites += "  <testsuite name=\"" + Xml(doc.relative) + "\" tests=\"" +
                std::to_string(suiteTests) + "\" failures=\"" + std::to_string(suiteFailures) +
                "\" errors=\"" + std::to_string(suiteErrors) + "\" skipped=\"0\">\n" + cases;
      if (!warnings.empty()) suites += "    <system-err>" + Xml(warnings) + "</system-err>\n";
      suites += "  </testsuite>\n";
      tests += suiteTests;
      failures += suiteFailures;
      errors += suiteErrors;
    }
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<testsuites name=\"xrefscan\" tests=\"" + std::to_string(tests) +
                              "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
                              std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
    return PutText(whole, out);
  }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeJunitFormat() { return std::make_unique<JunitFormat>(); }

}  // namespace app
