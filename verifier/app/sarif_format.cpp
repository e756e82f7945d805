// The sarif format: one SARIF 2.1.0 log at the end. Places are relative to
// the start directory (uriBaseId START) where the document lies under it.
#include <nlohmann/json.hpp>

#include <cstring>

#include "verifier/app/result_format.h"

namespace app {
namespace {

using nlohmann::json;

constexpr const char* kBase = "START";

// A URI reference of a '/'-separated name: unreserved bytes and '/' stay,
// every other byte is percent-encoded.
std::string EncodeUri(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string DirectoryUri(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return "file://" + EncodeUri(directory);
}

json ArtifactLocation(const Finding& f) {
  if (!f.relative.empty() && f.relative[0] != '/')
    return {{"uri", EncodeUri(f.relative)}, {"uriBaseId", kBase}};
  return {{"uri", "file://" + EncodeUri(f.file)}};
}

struct Rule {
  const char* id;
  const char* text;
};

// The kinds of reference, then every markup warning the scanner can raise.
const Rule kRules[] = {
    {"FILE", "A file that a reference names does not exist."},
    {"FRAME", "A frame that a reference names is not in its document."},
    {"PROGRAM", "A program that a reference starts cannot be found."},
    {"W0001", "An end tag's name is longer than 32 characters."},
    {"W0002", "The text ends inside an end tag."},
    {"W0003", "A tag's name is longer than 32 characters."},
    {"W0004", "An attribute's name is longer than 32 characters."},
    {"W0005", "An attribute has no value after its '='."},
    {"W0006", "An attribute has no '='."},
    {"W0007", "A tag or instruction has more than 15 attributes."},
    {"W0008", "The text ends inside a tag or instruction."},
    {"W0009", "Markup warning W0009."},
    {"W0010", "Markup warning W0010."},
    {"W0011", "A quoted value is longer than 240 characters or never closed."},
    {"UNREACHABLE", "No chain of frame references reaches the frame from frame 1 or a document header of the set."},
};

bool IsReferenceKind(const char* id) {
  return std::strcmp(id, "FILE") == 0 || std::strcmp(id, "FRAME") == 0 ||
         std::strcmp(id, "PROGRAM") == 0;
}

int RuleIndex(const std::string& id) {
  for (std::size_t i = 0; i < std::size(kRules); ++i)
    if (id == kRules[i].id) return static_cast<int>(i);
  return -1;
}

class SarifFormat : public ResultFormat {
 public:
  bool Found(const Finding&, std::FILE*) override { return true; }

  bool Finish(const Results& results, std::FILE* out) override {
    json rules = json::array();
    for (const Rule& rule : kRules)
      rules.push_back({{"id", rule.id},
                       {"shortDescription", {{"text", rule.text}}},
                       {"defaultConfiguration",
                        {{"level", IsReferenceKind(rule.id) ? "error" : "warning"}}}});
    json list = json::array();
    for (const Finding& f : results.findings) {
      if (!Carried(f)) continue;
      const bool warning = f.severity == Severity::Warning;
      const std::string id = warning ? f.code : checks::EntryKindWord(f.kind);
      json result = {
          {"ruleId", id},
          {"level", warning ? "warning" : f.standing == Standing::Known ? "note" : "error"},
          {"message", {{"text", warning ? f.message : FindingMessage(f)}}},
          {"locations",
           json::array({{{"physicalLocation",
                          {{"artifactLocation", ArtifactLocation(f)},
                           {"region",
                            {{"startLine", f.where.line}, {"startColumn", f.where.column}}}}}}})},
      };
      const int index = RuleIndex(id);
      if (index >= 0) result["ruleIndex"] = index;
      if (!warning && f.standing == Standing::Known) result["baselineState"] = "unchanged";
      list.push_back(std::move(result));
    }
    bool completed = !results.interrupted;
    for (const DocumentOutcome& d : results.documents) completed = completed && d.completed;
    const json log = {
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs",
         json::array({{
             {"tool",
              {{"driver",
                {{"name", "xrefscan"}, {"version", ZUVA_VERSION}, {"rules", rules}}}}},
             {"originalUriBaseIds", {{kBase, {{"uri", DirectoryUri(results.startDirectory)}}}}},
             {"invocations", json::array({{{"executionSuccessful", completed}}})},
             {"results", list},
         }})},
    };
    return PutText(log.dump(2, ' ', false, json::error_handler_t::replace) + "\n", out);
  }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeSarifFormat() { return std::make_unique<SarifFormat>(); }

}  // namespace app
