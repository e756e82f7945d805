// SplitReference and CheckReference, with the lookup of a frame in
// another IDE file.
#include "verifier/checks/reference.h"

#include <algorithm>
#include <optional>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/names.h"
#include "verifier/checks/file_references.h"
#include "verifier/checks/verdict.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/kept_index.h"
#include "verifier/support/support.h"

namespace checks {

using app::EqualIgnoringCase;

ReferenceHooks referenceHooks;

namespace {

// Where ScanPosition points when the document being verified could not be
// reloaded: a text without markup, so that no walk reads the old one.
constexpr char kNoText[] = "";

bool LookUpFrame(const std::string& frame) {
  return frameindex::FindFrame(frame.c_str(), frameindex::frameIndex.FrameIndex,
                               frameindex::frameIndex.FrameCount) != 0;
}

int Load(char* name) {
  return referenceHooks.LoadIdeFile != nullptr ? referenceHooks.LoadIdeFile(name)
                                               : frameindex::LoadIdeFile(name);
}

// The walk as it stood before another document was loaded. Positions are
// kept as offsets: the reload puts the text elsewhere in memory. The plain
// load leaves the tables and the opener as they were (it builds or checks
// another document's index with a state of its own), so only a hook that
// may not is guarded against with a copy of the whole state.
struct SavedWalk {
  std::uint32_t position = 0;
  std::uint32_t lastTag = 0;
  bool hasLastTag = false;
  std::optional<scanner::ScannerState> whole;  // for a hook that may not keep it
  char opener = '<';
  scanner::MarkupKind kind = scanner::MarkupNone;
  std::string directory;
};

bool LoadsKeepTheScanner() {
  return referenceHooks.LoadIdeFile == nullptr || referenceHooks.loadsMaySkipKnown;
}

void SaveWalk(SavedWalk& saved) {
  saved.position = TextOffset(scanner::scan.ScanPosition);
  saved.hasLastTag = scanner::scan.LastTagStart != nullptr;
  saved.lastTag = TextOffset(scanner::scan.LastTagStart);
  if (!LoadsKeepTheScanner()) saved.whole.emplace(scanner::scan);
  saved.opener = scanner::scan.MarkupStartChar;
  saved.kind = scanner::scan.FoundMarkupKind;
  saved.directory = win::CurrentDirectory();
}

// Puts back the tables and the opener; the entry about to be written
// prints from them. The cursor is left where the load put it.
void RestoreTables(const SavedWalk& saved) {
  if (saved.whole) {
    const char* position = scanner::scan.ScanPosition;
    const char* lastTag = scanner::scan.LastTagStart;
    scanner::scan = *saved.whole;
    scanner::scan.ScanPosition = position;
    scanner::scan.LastTagStart = lastTag;
  }
  scanner::scan.MarkupStartChar = saved.opener;
  scanner::scan.FoundMarkupKind = saved.kind;
}

// The end of a lookup elsewhere: the document being verified becomes
// current again and the walk stands where it stood. On failure the walk is
// told to stop and is left on an empty text.
void ReloadDocument(const SavedWalk& saved) {
  std::string name = ReloadName(report.CurrentIdeFile, saved.directory);
  const int loaded = Load(name.data());
  RestoreTables(saved);
  const char* text = frameindex::document.DocumentText;
  if (!loaded || text == nullptr) {
    walk.ReloadFailed = true;
    scanner::scan.ScanPosition = kNoText;
    scanner::scan.LastTagStart = nullptr;
    return;
  }
  // The file may have changed on disk since the run loaded it; an offset
  // past its end must not point past the text.
  const std::uint32_t length = frameindex::document.DocumentLength;
  scanner::scan.ScanPosition = text + std::min(saved.position, length);
  scanner::scan.LastTagStart = saved.hasLastTag ? text + std::min(saved.lastTag, length) : nullptr;
}

// Whether a lookup in another document may be answered from its kept index
// without the two loads: only when the loads are the plain ones, or a hook
// that asks for no more than to see the loads that happen.
bool MayAnswerWithoutLoading() { return LoadsKeepTheScanner(); }

}  // namespace

ReferenceParts SplitReference(std::string_view value) {
  ReferenceParts parts;
  std::size_t rest = 0;
  if (!value.empty() && value[0] == '!') {
    std::size_t end = value.find('!', 1);
    if (end == std::string_view::npos) {
      parts.file.assign(value.substr(1));
      rest = value.size();
    } else {
      parts.file.assign(value.substr(1, end - 1));
      rest = end + 1;
    }
  }
  parts.frame.assign(value.substr(rest));
  return parts;
}

std::string ReloadName(const std::string& currentIdeFile, const std::string& documentDirectory) {
  if (win::names::IsAnchored(currentIdeFile) || documentDirectory.empty()) return currentIdeFile;
  std::size_t slash = currentIdeFile.find_last_of("/\\");
  std::string_view base(currentIdeFile);
  if (slash != std::string::npos) base.remove_prefix(slash + 1);
  std::string name = documentDirectory;
  if (name.back() != '/') name += '/';
  name.append(base);
  return name;
}

void WriteTagReferenceEntry(const ReferenceEntries& self, EntryKind kind, const std::string&) {
  ReportTagEntry(self.table, self.index, kind);
}

void WriteInstructionReferenceEntry(const ReferenceEntries& self, EntryKind kind,
                                    const std::string&) {
  ReportInstructionEntry(self.table, self.index, kind);
}

void CheckReference(const char* value, const ReferenceEntries& entries) {
  if (value == nullptr || walk.ReloadFailed) return;
  // Copies: the tables these point into are read over while another
  // document is loaded.
  const std::string whole(value);
  const std::string tag(entries.tag != nullptr ? entries.tag : "");
  const std::string attribute(entries.attribute != nullptr ? entries.attribute : "");
  const std::uint32_t site = walk.MarkupOffset;
  const ReferenceParts parts = SplitReference(whole);

  EntryKind kind = EntryKind::Frame;
  auto write = [&] { entries.write(entries, kind, whole); };
  auto decide = [&](bool found) {
    PassVerdictOf(ApplyReportRule(found, entries.counters, write), kind, whole, tag, attribute,
                  site);
  };

  if (parts.file.empty() && parts.frame.empty()) return;
  if (parts.frame.empty()) {
    kind = EntryKind::File;
    decide(FileExists(parts.file.c_str()));
    return;
  }
  if (parts.file.empty()) {
    decide(LookUpFrame(parts.frame));
    return;
  }
  if (!FileExists(parts.file.c_str())) {
    kind = EntryKind::File;
    decide(false);
    return;
  }
  if (EqualIgnoringCase(parts.file, report.CurrentIdeFile)) {
    decide(LookUpFrame(parts.frame));
    return;
  }

  // The frame lies in another IDE file. Loaded before from the very files
  // its name stands for now, its kept index answers: the load and the
  // reload would serve kept copies, show nothing and change nothing.
  if (MayAnswerWithoutLoading()) {
    if (const frameindex::KeptIndex* kept = frameindex::KeptIndexFor(parts.file.c_str())) {
      const std::string reload = ReloadName(report.CurrentIdeFile, win::CurrentDirectory());
      if (frameindex::CurrentDocumentIs(reload.c_str())) {
        if (referenceHooks.NoteAnsweredWithoutLoad != nullptr)
          referenceHooks.NoteAnsweredWithoutLoad(parts.file.c_str());
        decide(frameindex::FindFrameInKeptIndex(*kept, parts.frame.c_str()) != 0);
        return;
      }
    }
  }
  SavedWalk saved;
  SaveWalk(saved);
  std::string other = parts.file;  // LoadIdeFile normalises its buffer
  if (!Load(other.data())) win::MessageBox(nullptr, "Could not load IDE file", "ERROR", win::MB_OK);
  const bool found = LookUpFrame(parts.frame);
  RestoreTables(saved);
  const bool notFound = ApplyReportRule(found, entries.counters, write);
  ReloadDocument(saved);
  // Passed on only now, with the document being verified current again.
  PassVerdictOf(notFound, kind, whole, tag, attribute, site);
}

}  // namespace checks
