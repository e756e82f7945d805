// The document header walk and the checks of the FILE, FRAME and BUTTON
// tags' attributes.
#include "verifier/checks/header_checks.h"

#include "verifier/checks/checks.h"
#include "verifier/checks/file_references.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/verdict.h"
#include "verifier/checks/walk.h"
#include "verifier/support/support.h"

namespace checks {

using app::EqualIgnoringCase;

namespace {

const char* AttributeName(const scanner::Table* table, int index) {
  return table->entries[index].name;
}

}  // namespace

void ReportTagFile(const scanner::Table* table, int index, bool found, unsigned counters) {
  const scanner::AttributeEntry& entry = table->entries[index];
  auto write = [&] { ReportTagEntry(table, index, EntryKind::File); };
  PassVerdictOf(ApplyReportRule(found, counters, write), EntryKind::File, entry.value, table->name,
                entry.name, walk.MarkupOffset);
}

void CheckTagFile(const scanner::Table* table, int index, unsigned counters) {
  ReportTagFile(table, index, FileExists(table->entries[index].value), counters);
}

void CheckTagReference(const scanner::Table* table, int index, unsigned counters) {
  ReferenceEntries entries;
  entries.write = WriteTagReferenceEntry;
  entries.table = table;
  entries.index = index;
  entries.tag = table->name;
  entries.attribute = table->entries[index].name;
  entries.counters = counters;
  CheckReference(table->entries[index].value, entries);
}

ButtonLinkKind GetButtonLinkKind(const scanner::Table* table) {
  static constexpr const char* kFrameWords[] = {"FRAME", "NEXT", "PREV", "INDEX", "HELP"};
  static constexpr const char* kPositions[] = {"1", "2", "4", "5"};
  if (const char* type = scanner::FindAttribute("TYPE", table)) {
    if (EqualIgnoringCase(type, "PIC") || EqualIgnoringCase(type, "PROGRAM"))
      return ButtonLinkKind::File;
    for (const char* word : kFrameWords)
      if (EqualIgnoringCase(type, word)) return ButtonLinkKind::Reference;
    return ButtonLinkKind::None;
  }
  if (const char* pos = scanner::FindAttribute("POS", table)) {
    for (const char* position : kPositions)
      if (EqualIgnoringCase(pos, position)) return ButtonLinkKind::Reference;
  }
  return ButtonLinkKind::None;
}

void CheckFileAttribute(const scanner::Table* table, int index) {
  const char* name = AttributeName(table, index);
  if (EqualIgnoringCase(name, "STYLE") || EqualIgnoringCase(name, "DOMAIN"))
    CheckTagFile(table, index, CountFile);
  else if (EqualIgnoringCase(name, "HELP") || EqualIgnoringCase(name, "INDEX"))
    CheckTagReference(table, index, CountFile);
}

void CheckFrameAttribute(const scanner::Table* table, int index) {
  const char* name = AttributeName(table, index);
  if (EqualIgnoringCase(name, "STYLE") || EqualIgnoringCase(name, "IMAGE"))
    CheckTagFile(table, index, CountBoth);
  else if (EqualIgnoringCase(name, "NEXT") || EqualIgnoringCase(name, "INDEX") ||
           EqualIgnoringCase(name, "PREVIOUS"))
    CheckTagReference(table, index, CountBoth);
}

void CheckButtonAttribute(const scanner::Table* table, int index, ButtonLinkKind kind) {
  // A BUTTON counts toward the file's errors only, wherever it stands.
  const char* name = AttributeName(table, index);
  if (EqualIgnoringCase(name, "BITFILE")) {
    CheckTagFile(table, index, CountFile);
  } else if (EqualIgnoringCase(name, "LINK")) {
    if (kind == ButtonLinkKind::File)
      CheckTagFile(table, index, CountFile);
    else if (kind == ButtonLinkKind::Reference)
      CheckTagReference(table, index, CountFile);
  }
}

void CheckDocumentHeader() {
  for (;;) {
    const char* at = NextMarkup();
    if (at == nullptr) return;
    switch (scanner::scan.FoundMarkupKind) {
      case scanner::MarkupDeclaration:
        scanner::SkipDeclaration(at);
        break;
      case scanner::MarkupInstruction:
        scanner::ReadInstruction(at);
        break;
      case scanner::MarkupEndTag: {
        const char* name = scanner::ReadEndTag(at);
        if (name != nullptr &&
            (EqualIgnoringCase(name, "FRAME") || EqualIgnoringCase(name, "FILE")))
          return;
        break;
      }
      case scanner::MarkupStartTag: {
        const scanner::Table* table = scanner::ReadStartTag(at);
        if (table == nullptr || EqualIgnoringCase(table->name, "FRAME")) return;
        const bool isFile = EqualIgnoringCase(table->name, "FILE");
        const bool isButton = EqualIgnoringCase(table->name, "BUTTON");
        for (int i = 0; i < AttributeCount(table) && !walk.ReloadFailed && !StopRequested();
             ++i) {
          if (isFile) {
            // Entries of the document header get no frame header.
            report.FrameHeaderWritten = true;
            CheckFileAttribute(table, i);
          } else if (isButton) {
            const ButtonLinkKind kind = GetButtonLinkKind(table);
            report.FrameHeaderWritten = true;
            const char* name = AttributeName(table, i);
            if (EqualIgnoringCase(name, "BITFILE") ||
                (EqualIgnoringCase(name, "LINK") && kind != ButtonLinkKind::None))
              CheckButtonAttribute(table, i, kind);
          }
        }
        break;
      }
      default:
        break;
    }
    if (!Advanced()) return;
  }
}

}  // namespace checks
