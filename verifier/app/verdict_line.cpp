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

std::string FormatVerdictMessage(const checks::Verdict& verdict, bool inDocumentHeader) {
  std::string message;
  message.reserve(verdict.value.size() + verdict.frameLabel.size() + 64);
  message += "NOT FOUND: ";
  message += checks::EntryKindWord(verdict.kind);
  message += " '";
  AppendEscaped(message, verdict.value, Quoting::Value);
  message += "' (";
  AppendEscaped(message, verdict.tag);
  if (!verdict.attribute.empty()) {
    message += ' ';
    AppendEscaped(message, verdict.attribute);
  }
  if (inDocumentHeader) {
    message += ", document header)";
  } else {
    message += ", frame '";
    AppendEscaped(message, verdict.frameLabel, Quoting::Value);
    message += "')";
  }
  return message;
}

std::string FormatWarningMessage(const std::string& code, const std::string& text) {
  std::string message;
  if (!code.empty() && text.compare(0, code.size(), code) != 0) message += code + ' ';
  AppendEscaped(message, text);
  return message;
}

std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader) {
  std::string line;
  AppendPlace(line, file, where);
  line += "error: ";
  line += FormatVerdictMessage(verdict, inDocumentHeader);
  line += '\n';
  return line;
}

std::string FormatWarningLine(const std::string& file, LineColumn where, const std::string& code,
                              const std::string& text, const char* severity) {
  std::string line;
  AppendPlace(line, file, where);
  line += severity;
  line += ": ";
  line += FormatWarningMessage(code, text);
  line += '\n';
  return line;
}

}  // namespace app
