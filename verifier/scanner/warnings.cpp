// Markup warnings by code, looked up in the product's messages.err.
#include "verifier/scanner/warnings.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "verifier/app/settings.h"
#include "verifier/scanner/scanner.h"
#include "verifier/support/support.h"

namespace scanner {

WarningState warnings;

namespace {

WarningSink warningSink;

// Whether the start tag at opener is still open at position: no '>'
// outside a quoted value lies between them.
bool Encloses(const char* opener, const char* position) {
  char quote = '\0';
  for (const char* p = opener + 1; p < position; ++p) {
    if (quote != '\0') {
      if (*p == quote) quote = '\0';
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '>' || *p == '\0') {
      return false;
    }
  }
  return true;
}

void Tell(const char* code, bool fatal) {
  if (!warningSink) return;
  Warning warning;
  warning.code = code;
  warning.text = fatal ? "Unrecoverable Error!" : warnings.MessageBuffer;
  warning.position = scan.ScanPosition;
  warning.fatal = fatal;
  if (scan.LastTagStart != nullptr && scan.ScanPosition != nullptr &&
      scan.LastTagStart <= scan.ScanPosition && Encloses(scan.LastTagStart, scan.ScanPosition))
    warning.opener = scan.LastTagStart;
  // A copy: the listener may set another sink or none.
  const WarningSink sink = warningSink;
  sink(warning);
}

constexpr int MessageLineSize = 128;

// Resolves the escapes of line in place: "\n" a line break, "\t" a tab,
// a backslash before any other character that character, and a backslash
// at the very end nothing.
void ResolveEscapes(char* line) {
  char* out = line;
  for (const char* in = line; *in; ++in) {
    if (*in != '\\') {
      *out++ = *in;
      continue;
    }
    ++in;
    if (*in == '\0') break;
    *out++ = *in == 'n' ? '\n' : *in == 't' ? '\t' : *in;
  }
  *out = '\0';
}

// Writes format into buffer with each "%ls" replaced by the next of the
// arguments (the last one again once they run out); every other byte of
// the format, '%' included, is copied as it stands. The result is cut at
// MessageBufferSize - 1 bytes and always terminated. Returns buffer.
char* Compose(char* buffer, const char* format, const char* const* arguments, int argumentCount) {
  std::size_t used = 0;
  const std::size_t room = MessageBufferSize - 1;
  int next = 0;
  auto put = [&](const char* text, std::size_t length) {
    const std::size_t take = length < room - used ? length : room - used;
    std::memcpy(buffer + used, text, take);
    used += take;
  };
  for (const char* p = format; *p && used < room;) {
    if (p[0] == '%' && p[1] == 'l' && p[2] == 's') {
      const char* argument = arguments[next < argumentCount ? next : argumentCount - 1];
      if (next < argumentCount) ++next;
      if (argument != nullptr) put(argument, std::strlen(argument));
      p += 3;
    } else {
      put(p, 1);
      ++p;
    }
  }
  buffer[used] = '\0';
  return buffer;
}

void ShowComposed(const char* code, const char* format, const char* first,
                  const char* second = nullptr) {
  const char* arguments[2] = {first, second};
  Compose(warnings.MessageBuffer, format, arguments, second != nullptr ? 2 : 1);
  Tell(code, false);
  NoteMarkupBox();
  // Either button closes the box; the answer changes nothing.
  win::MessageBox(nullptr, warnings.MessageBuffer, "Processing Error",
                  win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
}

}  // namespace

// The file is read anew for every warning and the first line that begins
// with code (case counts) is the message. A missing file or code is
// reported in a box of the same kind instead; the caller goes on alike.
void ShowWarning(const char* code, const char* argument) {
  if (code == nullptr) code = "";
  if (argument == nullptr) argument = "";
  const std::string path = std::string(app::settings.ApplDir) + "/programs/messages.err";
  const win::HFILE file = win::OpenFile(path.c_str(), win::OF_READ);
  if (file == win::HFILE_ERROR) {
    ShowComposed(code, "Unable to open error message file, %ls\nError Code is: %ls", path.c_str(), code);
    return;
  }
  const std::size_t codeLength = std::strlen(code);
  char line[MessageLineSize];
  // In blocks: a document may raise thousands of warnings.
  app::BlockLineReader reader(file);
  while (reader.ReadLine(line, MessageLineSize) != nullptr) {
    ResolveEscapes(line);
    if (std::strncmp(line, code, codeLength) == 0) {
      win::_lclose(file);
      ShowComposed(code, line, argument);
      return;
    }
  }
  win::_lclose(file);
  ShowComposed(code, "Error Code %ls not found in error message file", code);
}

WarningSink SetWarningSink(WarningSink sink) {
  WarningSink previous = std::move(warningSink);
  warningSink = std::move(sink);
  return previous;
}

const char* WarningOpener(const Warning& warning, const char* text) {
  if (warning.opener != nullptr) return warning.opener;
  const char* position = warning.position;
  if (position == nullptr || text == nullptr || position < text) return position ? position : text;
  for (const char* p = position;; --p) {
    // The index build reads with '<' whatever the markup character is.
    if (*p == '<' || *p == scan.MarkupStartChar) return p;
    if (p == text) return position;
  }
}

namespace {
// Apart from WarningState, which a reset empties: the count only ever grows.
unsigned long markupBoxes = 0;
}  // namespace

unsigned long MarkupBoxesShown() { return markupBoxes; }
void NoteMarkupBox() { ++markupBoxes; }

void UnrecoverableError() {
  Tell("", true);
  NoteMarkupBox();
  win::MessageBox(nullptr, "Unrecoverable Error!", "", win::MB_OK);
  win::ExitProgram(1);
}

}  // namespace scanner
