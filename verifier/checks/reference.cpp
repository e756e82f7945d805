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

// frame ends the reference value, so its bytes end with the value's NUL.
bool LookUpFrame(std::string_view frame) {
  return frameindex::FindFrame(frame.data(), frameindex::frameIndex.FrameIndex,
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

namespace {

// The parts of a reference value as views of it: the frame, its tail, ends
// where the value ends.
struct ReferenceViews {
  std::string_view file;
  std::string_view frame;
};

ReferenceViews SplitReferenceViews(std::string_view value) {
  ReferenceViews parts;
  std::size_t rest = 0;
  if (!value.empty() && value[0] == '!') {
    std::size_t end = value.find('!', 1);
    if (end == std::string_view::npos) {
      parts.file = value.substr(1);
      rest = value.size();
    } else {
      parts.file = value.substr(1, end - 1);
      rest = end + 1;
    }
  }
  parts.frame = value.substr(rest);
  return parts;
}

}  // namespace

ReferenceParts SplitReference(std::string_view value) {
  const ReferenceViews views = SplitReferenceViews(value);
  return ReferenceParts{std::string(views.file), std::string(views.frame)};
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

void WriteTagReferenceEntry(const ReferenceEntries& self, EntryKind kind, std::string_view) {
  ReportTagEntry(self.table, self.index, kind);
}

void WriteInstructionReferenceEntry(const ReferenceEntries& self, EntryKind kind,
                                    std::string_view) {
  ReportInstructionEntry(self.table, self.index, kind);
}

void CheckReference(const char* value, const ReferenceEntries& entries) {
  if (value == nullptr || walk.ReloadFailed) return;
  // Views of the tables the value and the names lie in: only a load of
  // another document reads over them, and that path copies them first.
  std::string_view whole(value);
  std::string_view tag(entries.tag != nullptr ? entries.tag : "");
  std::string_view attribute(entries.attribute != nullptr ? entries.attribute : "");
  const std::uint32_t site = walk.MarkupOffset;
  ReferenceViews parts = SplitReferenceViews(whole);
  // A file part is a name handed on whole, which must end with a NUL.
  const std::string file(parts.file);

  EntryKind kind = EntryKind::Frame;
  auto write = [&] { entries.write(entries, kind, whole); };
  auto decide = [&](bool found) {
    PassVerdictOf(ApplyReportRule(found, entries.counters, write), kind, whole, tag, attribute,
                  site);
  };

  if (file.empty() && parts.frame.empty()) return;
  if (parts.frame.empty()) {
    kind = EntryKind::File;
    decide(FileExists(file.c_str()));
    return;
  }
  if (file.empty()) {
    decide(LookUpFrame(parts.frame));
    return;
  }
  if (!FileExists(file.c_str())) {
    kind = EntryKind::File;
    decide(false);
    return;
  }
  if (EqualIgnoringCase(file, report.CurrentIdeFile)) {
    decide(LookUpFrame(parts.frame));
    return;
  }

  // The frame lies in another IDE file. Loaded before from the very files
  // its name stands for now, its kept index answers: the load and the
  // reload would serve kept copies, show nothing and change nothing.
  if (MayAnswerWithoutLoading()) {
    if (const frameindex::KeptIndex* kept = frameindex::KeptIndexFor(file.c_str())) {
      const std::string reload = ReloadName(report.CurrentIdeFile, win::CurrentDirectory());
      if (frameindex::CurrentDocumentIs(reload.c_str())) {
        if (referenceHooks.NoteAnsweredWithoutLoad != nullptr)
          referenceHooks.NoteAnsweredWithoutLoad(file.c_str());
        decide(frameindex::FindFrameInKeptIndex(*kept, parts.frame.data()) != 0);
        return;
      }
    }
  }
  // The loads read over the tables: what the verdict names is copied now.
  const std::string wholeCopy(whole), tagCopy(tag), attributeCopy(attribute);
  whole = wholeCopy;
  tag = tagCopy;
  attribute = attributeCopy;
  parts = SplitReferenceViews(whole);
  SavedWalk saved;
  SaveWalk(saved);
  std::string other = file;  // LoadIdeFile normalises its buffer
  if (!Load(other.data())) win::MessageBox(nullptr, "Could not load IDE file", "ERROR", win::MB_OK);
  const bool found = LookUpFrame(parts.frame);
  RestoreTables(saved);
  const bool notFound = ApplyReportRule(found, entries.counters, write);
  ReloadDocument(saved);
  // Passed on only now, with the document being verified current again.
  PassVerdictOf(notFound, kind, whole, tag, attribute, site);
}

}  // namespace checks
