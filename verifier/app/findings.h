// What a batch run found, for the output formats: every NOT FOUND verdict
// and every markup warning with its place, and what each document verified
// came to. The formats read these and nothing else, so they all carry the
// same verdicts at the same file, line and column.
#pragma once
#include <string>
#include <vector>

#include "verifier/app/line_table.h"
#include "verifier/checks/report.h"

namespace app {

enum class Severity { Error, Warning };

// How a NOT FOUND verdict stands for the exit status.
enum class Standing {
  New,       // it fails the job
  Excluded,  // its target matches an --exclude pattern
  Known,     // the --baseline holds it
};

struct Finding {
  Severity severity = Severity::Error;
  std::string file;      // the document as it stands on disk, a full name
  std::string relative;  // the same from the start directory, '/'-separated
  LineColumn where{1, 1};
  // A NOT FOUND verdict.
  checks::EntryKind kind = checks::EntryKind::File;
  std::string target;     // the reference as the document writes it
  std::string tag;
  std::string attribute;  // empty for a hotspot's text
  std::string frame;      // the frame's label; empty in the document header
  int frameNumber = 0;    // from 1; 0 in the document header
  bool inDocumentHeader = false;
  std::string pictureLink;  // the picture link file it came through, if any
  Standing standing = Standing::New;
  int document = -1;  // its DocumentOutcome in Results::documents
  // A markup warning.
  std::string code;     // "W0004"
  std::string message;  // the box's text
};

// A frame a run verified, in the order verified.
struct FrameOutcome {
  std::string label;
  int number = 0;  // from 1
};

// One press of Start Verify.
struct DocumentOutcome {
  std::string file;      // as it stands on disk, or the entry when it did not load
  std::string relative;  // from the start directory
  int frames = 0;        // the frames the document has
  std::vector<FrameOutcome> verified;
  unsigned long references = 0;  // verdicts given, FOUND and NOT FOUND
  unsigned long notFound = 0;
  bool completed = false;
  std::string reason;  // why it was not completed, in the box's words
};

struct Results {
  std::string startDirectory;  // what relative names are relative to
  std::vector<DocumentOutcome> documents;
  std::vector<Finding> findings;  // in the order found
  // NOT FOUND verdicts printed as they were made and kept nowhere, when
  // nothing would read them again (the line formats, with no baseline and
  // no caller of the results): counted by standing, as in findings.
  struct Printed {
    unsigned long fresh = 0, excluded = 0, known = 0;
  } printedOnly;
  bool interrupted = false;
};

}  // namespace app
