// Reference values and the check every reference shares: a frame in the
// current document, a file, or a frame in another IDE file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "verifier/checks/report.h"
#include "verifier/scanner/scanner.h"

namespace checks {

struct ReferenceParts {
  std::string file;   // between the exclamation marks; empty for none
  std::string frame;  // a label or "#" and a number; empty for none
};

// Splits "!file!frame", "!file", "!file!" and "frame". Parts of any length
// are kept whole.
ReferenceParts SplitReference(std::string_view value);

// How the entries of one reference are written and what they count toward.
struct ReferenceEntries {
  // Writes the entry of kind (EntryNotFound is set); value is the whole
  // reference value as the check received it.
  void (*write)(const ReferenceEntries& self, EntryKind kind, std::string_view value);
  const scanner::Table* table = nullptr;  // tag and instruction entries
  int index = 0;
  const char* tag = "";  // what the entries and the verdict name
  const char* attribute = "";
  const char* noteFile = "";  // note entries: the picture link file read
  unsigned counters = 0;      // Counters
};

// The writers of the tag and the instruction entries (table and index).
void WriteTagReferenceEntry(const ReferenceEntries& self, EntryKind kind, std::string_view);
void WriteInstructionReferenceEntry(const ReferenceEntries& self, EntryKind kind,
                                    std::string_view);

// Checks one reference value and writes its entry by the report rule.
// A frame in another IDE file is looked up by loading that file and then
// the document being verified again; on return the latter is current,
// ScanPosition stands where it stood and the scanner's tables and opener
// are as they were. When that reload fails, walk.ReloadFailed is set,
// ScanPosition is an empty text and the caller must stop its walk.
void CheckReference(const char* value, const ReferenceEntries& entries);

// The load the cross-document lookup calls (frameindex::LoadIdeFile),
// replaceable so that a harness can keep arbitrary names from loading.
struct ReferenceHooks {
  int (*LoadIdeFile)(char* name) = nullptr;  // nullptr: frameindex::LoadIdeFile
  // The hook only notes the loads that happen (and loads as the plain one
  // does), so a lookup that a kept index answers may go without it, as it
  // does without a hook.
  bool loadsMaySkipKnown = false;
  // Told, with the other document's name as the reference gives it, of a
  // lookup that its kept index answered: a load that would have served a
  // kept copy and was not made. nullptr: nobody asks.
  void (*NoteAnsweredWithoutLoad)(const char* name) = nullptr;
};
extern ReferenceHooks referenceHooks;

// The name by which the document being verified is reloaded: a relative
// CurrentIdeFile resolved the first time against a directory that is no
// longer current, so it is anchored at documentDirectory (its directory,
// current before the other document was loaded).
std::string ReloadName(const std::string& currentIdeFile, const std::string& documentDirectory);

}  // namespace checks
