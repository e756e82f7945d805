// Names of tags, end tags, attributes and instructions: runs of name
// characters, folded to upper case, of which 33 are stored.
#include <cstdio>

#include "platform/dialog.h"
#include "verifier/scanner/reading.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace scanner {

using detail::ReadNameRun;

// The rest of a longer name stays in front of ScanPosition and is read as
// an attribute.
const char* ReadTagName(const char* opener) {
  if (ReadNameRun(opener + 1, scan.TagNameBuffer) == NameLimit)
    ShowWarning("W0003", scan.TagNameBuffer);
  return scan.TagNameBuffer;
}

// With a longer name ScanPosition stays in front of its rest, where an
// attribute then finds no '='.
const char* ReadName(const char* place) {
  if (ReadNameRun(place, scan.NameBuffer) == NameLimit) ShowWarning("W0004", scan.NameBuffer);
  return scan.NameBuffer;
}

const char* ReadInstructionName(const char* opener) {
  if (ReadNameRun(opener + 2, scan.InstructionNameBuffer) == NameLimit) {
    char text[sizeof "The instruction name \"\" is too long." + NameLimit];
    std::snprintf(text, sizeof text, "The instruction name \"%s\" is too long.",
                  scan.InstructionNameBuffer);
    NoteMarkupBox();
    win::MessageBox(nullptr, text, "SGML ERROR", win::MB_OK);
  }
  return scan.InstructionNameBuffer;
}

// Whatever follows the name up to the first '>' is ignored. When the text
// ends first, ScanPosition is left at its end, so that no later search
// meets this end tag again; nullptr is returned.
const char* detail::ScanEndTag(const char* opener) {
  const char* p;
  if (detail::NameRun(opener + 2, scan.EndTagBuffer, &p) == NameLimit) {
    scan.ScanPosition = p;
    ShowWarning("W0001", scan.EndTagBuffer);
  }
  // The '>' mostly follows the name at once: a plain loop beats a call.
  while (*p != '>' && *p != '\0') ++p;
  if (*p == '\0') {
    scan.ScanPosition = p;
    ShowWarning("W0002", scan.EndTagBuffer);
    return nullptr;
  }
  scan.ScanPosition = p + 1;
  return p + 1;
}

const char* ReadEndTag(const char* opener) {
  return detail::ScanEndTag(opener) != nullptr ? scan.EndTagBuffer : nullptr;
}

}  // namespace scanner
