#include "verifier/app/verdict_line.h"

namespace app {
namespace {

enum class Quoting { None, Value };

void AppendEscaped(std::string& out, const std::string& text, Quoting quoting = Quoting::None) {
  static const char hex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (quoting == Quoting::Value && (ch == '\'' || ch == '\\')) {
      out += '\\';
      out += ch;
      continue;
    }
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

void AppendPlace(std::string& line, const std::string& file, LineColumn where) {
  AppendEscaped(line, file);
  line += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) + ": ";
}

}  // namespace

std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader) {
  std::string line;
  line.reserve(file.size() + verdict.value.size() + verdict.frameLabel.size() + 72);
  AppendPlace(line, file, where);
  line += "error: NOT FOUND: ";
  line += checks::EntryKindWord(verdict.kind);
  line += " '";
  AppendEscaped(line, verdict.value, Quoting::Value);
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
    AppendEscaped(line, verdict.frameLabel, Quoting::Value);
    line += "')";
  }
  line += '\n';
  return line;
}

std::string FormatWarningLine(const std::string& file, LineColumn where, const std::string& code,
                              const std::string& text, const char* severity) {
  std::string line;
  AppendPlace(line, file, where);
  line += severity;
  line += ": ";
  if (!code.empty() && text.compare(0, code.size(), code) != 0) line += code + ' ';
  AppendEscaped(line, text);
  line += '\n';
  return line;
}

}  // namespace app
