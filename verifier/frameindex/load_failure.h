// Why the last load of a document failed, kept where the failure happened
// so that a caller can say it in words of the system instead of guessing.
#pragma once
#include <string>

namespace frameindex {

enum class LoadStep {
  None,             // the last load succeeded, or failed without a system reason
  EnterDirectory,   // the document's drive or directory could not be made current
  Open,             // the document could not be opened
  Read,             // the document could not be read whole
  Empty,            // the document holds no byte
  TooLarge,         // the document is longer than an offset can reach
  NoFrames,         // the document holds no FRAME tag
  CreateDirectory,  // a directory for the index file could not be made
  CreateIndex,      // the index file could not be created or written
  ReplaceRefused,   // an index file is there that may not be replaced
};

struct LoadFailure {
  LoadStep step = LoadStep::None;
  std::string name;  // the document, the index file or the directory
  int error = 0;     // errno where the step had one
};

// The record of the last LoadIdeFile (any load: cross-document ones too).
// Cleared when a load begins; the first failure of the load is kept.
extern LoadFailure lastLoadFailure;

// Records a failure unless one is recorded for this load already: the first
// one is the cause, what follows from it is not.
void NoteLoadFailure(LoadStep step, const std::string& name, int error);

}  // namespace frameindex
