#include "verifier/app/verdict_line.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app {
namespace {

enum class Quoting { None, Value };

// The bytes written as they are, outside quoted values and inside them.
struct PlainBytes {
  bool plain[2][256];
  constexpr PlainBytes() : plain{} {
    for (int c = 0; c < 256; ++c) {
      const bool printable = c >= 0x20 && c != 0x7F;
      plain[0][c] = printable;
      plain[1][c] = printable && c != '\'' && c != '\\';
    }
  }
};
constexpr PlainBytes plainBytes;

// Where the run of bytes from p that need no escape ends, sixteen bytes
// looked at a time: a line is mostly such a run.
const char* PlainRunEnd(const char* p, const char* end, Quoting quoting) {
  const bool* const plain = plainBytes.plain[quoting == Quoting::Value ? 1 : 0];
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  // Outside a value the quote and the backslash are plain: DEL stands in.
  const bool value = quoting == Quoting::Value;
  const __m128i quote = _mm_set1_epi8(value ? '\'' : 0x7F);
  const __m128i backslash = _mm_set1_epi8(value ? '\\' : 0x7F);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
    const __m128i escaped =
        _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(v, del)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (const int mask = _mm_movemask_epi8(escaped); mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && plain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// Runs of bytes that need no escape go in whole.
void AppendEscaped(std::string& out, std::string_view text, Quoting quoting = Quoting::None) {
  static const char hex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* const run = p;
    p = PlainRunEnd(p, end, quoting);
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
        out.append(escape, 4);
      }
    }
  }
}

void AppendNumber(std::string& out, std::uint32_t number) {
  char digits[16];
  const auto done = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, static_cast<std::size_t>(done.ptr - digits));
}

void AppendPlace(std::string& line, const std::string& file, LineColumn where) {
  AppendEscaped(line, file);
  line += ':';
  AppendNumber(line, where.line);
  line += ':';
  AppendNumber(line, where.column);
  line += ": ";
}

// Room for the line as it is when nothing needs an escape, so that it is
// built without growing.
std::size_t VerdictRoom(const VerdictParts& verdict) {
  return verdict.value.size() + verdict.tag.size() + verdict.attribute.size() +
         verdict.frameLabel.size() + 64;
}

VerdictParts PartsOf(const checks::Verdict& verdict, bool inDocumentHeader) {
  return {verdict.kind,       verdict.value,     verdict.tag, verdict.attribute,
          verdict.frameLabel, inDocumentHeader};
}

}  // namespace

void AppendVerdictMessage(std::string& message, const VerdictParts& verdict) {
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
  if (verdict.inDocumentHeader) {
    message += ", document header)";
  } else {
    message += ", frame '";
    AppendEscaped(message, verdict.frameLabel, Quoting::Value);
    message += "')";
  }
}

std::string FormatVerdictMessage(const VerdictParts& verdict) {
  std::string message;
  message.reserve(VerdictRoom(verdict));
  AppendVerdictMessage(message, verdict);
  return message;
}

std::string FormatVerdictMessage(const checks::Verdict& verdict, bool inDocumentHeader) {
  return FormatVerdictMessage(PartsOf(verdict, inDocumentHeader));
}

std::string FormatWarningMessage(const std::string& code, const std::string& text) {
  std::string message;
  if (!code.empty() && text.compare(0, code.size(), code) != 0) message += code + ' ';
  AppendEscaped(message, text);
  return message;
}

std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const VerdictParts& verdict) {
  std::string line;
  line.reserve(file.size() + 32 + VerdictRoom(verdict));
  AppendPlace(line, file, where);
  line += "error: ";
  AppendVerdictMessage(line, verdict);
  line += '\n';
  return line;
}

std::string FormatVerdictLine(const std::string& file, LineColumn where,
                              const checks::Verdict& verdict, bool inDocumentHeader) {
  return FormatVerdictLine(file, where, PartsOf(verdict, inDocumentHeader));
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
