// The formats of the batch command's standard output. A line format prints
// each finding the moment it is made, so that a cancelled job keeps every
// line printed so far; a document format prints one document at the end.
#pragma once
#include <cstdio>
#include <memory>

#include "verifier/app/batch_options.h"
#include "verifier/app/findings.h"
#include "verifier/app/set_graph.h"

namespace app {

class ResultFormat {
 public:
  virtual ~ResultFormat() = default;
  // A finding just made. Returns false when writing to out failed.
  virtual bool Found(const Finding& finding, std::FILE* out) = 0;
  // Everything, once the runs are over. Returns false when writing failed.
  virtual bool Finish(const Results& results, std::FILE* out) = 0;
  // Whether Finish reads the findings: a format that prints each one for
  // good when it is made does not.
  virtual bool ReadsFindingsAtFinish() const { return true; }
};

std::unique_ptr<ResultFormat> MakeResultFormat(OutputFormat format);

// The document formats, each in a file of its own.
std::unique_ptr<ResultFormat> MakeJsonFormat();
std::unique_ptr<ResultFormat> MakeSarifFormat();
std::unique_ptr<ResultFormat> MakeJunitFormat();
std::unique_ptr<ResultFormat> MakeGithubFormat();
// The page of the set: graph (may be nullptr: no map) is read at Finish.
std::unique_ptr<ResultFormat> MakeHtmlFormat(const SetGraph* graph);
// Prints nothing.
std::unique_ptr<ResultFormat> MakeSilentFormat();

// Whether a finding is one the formats carry: an excluded NOT FOUND is in
// the report only.
bool Carried(const Finding& finding);

// The message of a finding without its place: "NOT FOUND: FRAME 'X' (HOTSPOT,
// frame 'CONTENTS')" or "W0004 TEXT", one line.
std::string FindingMessage(const Finding& finding);
// The same, put at the end of out.
void AppendFindingMessage(std::string& out, const Finding& finding);

// The label a frame goes by in the formats: its label, or "#n" without one.
std::string FrameName(const std::string& label, int number);

// Writes text whole to out; false when that failed.
bool PutText(const std::string& text, std::FILE* out);

// The compiler-style line of a finding:
//   FILE:LINE:COLUMN: error: NOT FOUND: KIND 'TARGET' (TAG ATTRIBUTE, frame 'LABEL')
//   FILE:LINE:COLUMN: warning: W0004 TEXT
std::string FormatFindingLine(const Finding& finding);

}  // namespace app
