// The checks of the FILE, FRAME and BUTTON tags' attributes.
#pragma once
#include "verifier/checks/report.h"
#include "verifier/scanner/scanner.h"

namespace checks {

// What a BUTTON's TYPE (or, without TYPE, its POS) makes of its LINK.
enum class ButtonLinkKind {
  None,       // LINK is not checked
  File,       // TYPE PIC or PROGRAM: LINK names a file
  Reference,  // another TYPE word or a POS value: LINK is a reference value
};
ButtonLinkKind GetButtonLinkKind(const scanner::Table* table);

// Each checks the attribute at index of the tag's table, when it is one
// the tag's check covers, and writes its entry by the report rule.
void CheckFileAttribute(const scanner::Table* table, int index);
void CheckFrameAttribute(const scanner::Table* table, int index);
void CheckButtonAttribute(const scanner::Table* table, int index, ButtonLinkKind kind);

// A file named by a tag's attribute: FileExists, entry kind FILE.
void CheckTagFile(const scanner::Table* table, int index, unsigned counters);
// The entry of a file named by a tag's attribute, once looked for.
void ReportTagFile(const scanner::Table* table, int index, bool found, unsigned counters);
// A reference value in a tag's attribute, with ReportTagEntry.
void CheckTagReference(const scanner::Table* table, int index, unsigned counters);

}  // namespace checks
