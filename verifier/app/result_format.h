// The formats of the batch command's standard output. A line format prints
// each finding the moment it is made, so that a cancelled job keeps every
// line printed so far; a document format prints one document at the end.
#pragma once
#include <cstdio>
#include <memory>

#include "verifier/app/batch_options.h"
#include "verifier/app/findings.h"

namespace app {

class ResultFormat {
 public:
  virtual ~ResultFormat() = default;
  // A finding just made. Returns false when writing to out failed.
  virtual bool Found(const Finding& finding, std::FILE* out) = 0;
  // Everything, once the runs are over. Returns false when writing failed.
  virtual bool Finish(const Results& results, std::FILE* out) = 0;
};

std::unique_ptr<ResultFormat> MakeResultFormat(OutputFormat format);

// The compiler-style line of a finding:
//   FILE:LINE:COLUMN: error: NOT FOUND: KIND 'TARGET' (TAG ATTRIBUTE, frame 'LABEL')
//   FILE:LINE:COLUMN: warning: W0004 TEXT
std::string FormatFindingLine(const Finding& finding);

}  // namespace app
