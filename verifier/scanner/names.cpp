// Names of tags, end tags, attributes and instructions: runs of name
// characters, folded to upper case, of which 33 are stored.
#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "verifier/scanner/char_class.h"
#include "verifier/scanner/reading.h"
#include "verifier/scanner/scanner.h"
#include "verifier/scanner/warnings.h"

namespace scanner {

namespace {

// Stores the name characters at place, folded, into buffer: at most
// NameLimit, the count being tested before each store. Leaves ScanPosition
// behind the stored characters and returns how many were stored; the
// caller complains when that is NameLimit (a 33-character name too).
int ReadNameRun(const char* place, char* buffer) {
  int n = 0;
  const char* p = place;
  while (detail::IsName(*p)) {
    if (n == NameLimit) break;
    buffer[n++] = detail::FoldUpper(*p++);
  }
  buffer[n] = '\0';
  scan.ScanPosition = p;
  return n;
}

}  // namespace

// The rest of a longer name stays in front of ScanPosition and is read as
// an attribute.
int detail::ReadTagNameAt(const char* opener) {
  const int n = ReadNameRun(opener + 1, scan.TagNameBuffer);
  if (n == NameLimit) ShowWarning("W0003", scan.TagNameBuffer);
  return n;
}

const char* ReadTagName(const char* opener) {
  detail::ReadTagNameAt(opener);
  return scan.TagNameBuffer;
}

// With a longer name ScanPosition stays in front of its rest, where the
// attribute finds no '='.
int detail::ReadAttributeNameAt(const char* place) {
  const int n = ReadNameRun(place, scan.NameBuffer);
  if (n == NameLimit) ShowWarning("W0004", scan.NameBuffer);
  return n;
}

const char* ReadName(const char* place) {
  detail::ReadAttributeNameAt(place);
  return scan.NameBuffer;
}

const char* ReadInstructionName(const char* opener) {
  if (ReadNameRun(opener + 2, scan.InstructionNameBuffer) == NameLimit) {
    char text[sizeof "The instruction name \"\" is too long." + NameLimit];
    std::snprintf(text, sizeof text, "The instruction name \"%s\" is too long.",
                  scan.InstructionNameBuffer);
    win::MessageBox(nullptr, text, "SGML ERROR", win::MB_OK);
  }
  return scan.InstructionNameBuffer;
}

// Whatever follows the name up to the first '>' is ignored. When the text
// ends first, ScanPosition is left at its end, so that no later search
// meets this end tag again; nullptr is returned.
const char* ReadEndTag(const char* opener) {
  if (ReadNameRun(opener + 2, scan.EndTagBuffer) == NameLimit)
    ShowWarning("W0001", scan.EndTagBuffer);
  const char* behindName = scan.ScanPosition;
  const char* close = std::strchr(behindName, '>');
  if (close == nullptr) {
    ShowWarning("W0002", scan.EndTagBuffer);
    scan.ScanPosition = behindName + std::strlen(behindName);
    return nullptr;
  }
  scan.ScanPosition = close + 1;
  return scan.EndTagBuffer;
}

}  // namespace scanner
