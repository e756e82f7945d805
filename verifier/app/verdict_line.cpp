#include "verifier/app/verdict_line.h"

namespace app {
namespace {

void AppendEscaped(std::string& out, const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
}

}  // namespace

std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader) {
  std::string line;
  line.reserve(file.size() + verdict.value.size() + verdict.frameLabel.size() + 64);
  AppendEscaped(line, file);
  line += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) +
          ": NOT FOUND: ";
  line += checks::EntryKindWord(verdict.kind);
  line += " '";
  AppendEscaped(line, verdict.value);
  line += "' (";
  AppendEscaped(line, verdict.tag);
  if (!verdict.attribute.empty()) {
    line += ' ';
    AppendEscaped(line, verdict.attribute);
  }
  if (inDocumentHeader) {
    line += ", document header)";
  } else {
    line += ", frame '";
    AppendEscaped(line, verdict.frameLabel);
    line += "')";
  }
  line += '\n';
  return line;
}

}  // namespace app
