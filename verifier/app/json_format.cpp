// The json format: one document at the end, described by
// schema/xrefscan-results.schema.json.
#include <nlohmann/json.hpp>

#include "verifier/app/result_format.h"

namespace app {
namespace {

using nlohmann::json;

const char* StandingWord(Standing standing) {
  switch (standing) {
    case Standing::Excluded: return "excluded";
    case Standing::Known: return "known";
    case Standing::New: break;
  }
  return "new";
}

json Place(const Finding& f) {
  return {{"file", f.relative}, {"path", f.file}, {"line", f.where.line},
          {"column", f.where.column}};
}

json NotFound(const Finding& f) {
  json j = Place(f);
  j["kind"] = checks::EntryKindWord(f.kind);
  j["target"] = f.target;
  j["tag"] = f.tag;
  j["attribute"] = f.attribute;
  if (f.inDocumentHeader)
    j["frame"] = nullptr;
  else
    j["frame"] = FrameName(f.frame, f.frameNumber);
  j["frameNumber"] = f.frameNumber;
  j["inDocumentHeader"] = f.inDocumentHeader;
  j["pictureLink"] = f.pictureLink.empty() ? json(nullptr) : json(f.pictureLink);
  j["standing"] = StandingWord(f.standing);
  j["message"] = FindingMessage(f);
  return j;
}

json Warning(const Finding& f) {
  json j = Place(f);
  j["code"] = f.code;
  j["message"] = f.message;
  return j;
}

class JsonFormat : public ResultFormat {
 public:
  bool Found(const Finding&, std::FILE*) override { return true; }

  bool Finish(const Results& results, std::FILE* out) override {
    json documents = json::array(), notFound = json::array(), warnings = json::array();
    json failed = json::array();
    unsigned long references = 0, completed = 0;
    for (const DocumentOutcome& d : results.documents) {
      json frames = json::array();
      for (const FrameOutcome& frame : d.verified)
        frames.push_back({{"number", frame.number}, {"label", FrameName(frame.label, frame.number)}});
      documents.push_back({{"file", d.relative},
                           {"path", d.file},
                           {"frames", d.frames},
                           {"framesVerified", frames},
                           {"references", d.references},
                           {"notFound", d.notFound},
                           {"completed", d.completed},
                           {"reason", d.completed ? json(nullptr) : json(d.reason)}});
      references += d.references;
      if (d.completed)
        ++completed;
      else
        failed.push_back(d.relative);
    }
    unsigned long counts[3] = {0, 0, 0};  // by Standing
    for (const Finding& f : results.findings) {
      if (f.severity == Severity::Warning) {
        warnings.push_back(Warning(f));
        continue;
      }
      ++counts[static_cast<int>(f.standing)];
      if (Carried(f)) notFound.push_back(NotFound(f));
    }
    const json summary = {
        {"documents", results.documents.size()},
        {"completed", completed},
        {"references", references},
        {"notFound", counts[0] + counts[1] + counts[2]},
        {"excluded", counts[static_cast<int>(Standing::Excluded)]},
        {"known", counts[static_cast<int>(Standing::Known)]},
        {"new", counts[static_cast<int>(Standing::New)]},
        {"warnings", warnings.size()},
        {"failedDocuments", failed},
        {"interrupted", results.interrupted},
    };
    const json whole = {{"tool", {{"name", "xrefscan"}, {"version", ZUVA_VERSION}}},
                        {"startDirectory", results.startDirectory},
                        {"documents", documents},
                        {"notFound", notFound},
                        {"warnings", warnings},
                        {"summary", summary}};
    // Bytes that are not UTF-8 (names and values in an old code page) are
    // replaced rather than ending the document half written.
    return PutText(whole.dump(2, ' ', false, json::error_handler_t::replace) + "\n", out);
  }
};

}  // namespace

std::unique_ptr<ResultFormat> MakeJsonFormat() { return std::make_unique<JsonFormat>(); }

}  // namespace app
