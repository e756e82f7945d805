// The verdict sink and name comparison.
#include "verifier/checks/verdict.h"

#include <cstring>
#include <utility>

namespace checks {

void SetVerdictSink(VerdictSink sink) { walk.sink = std::move(sink); }

void PassVerdict(EntryKind kind, std::string_view value, std::string_view tag,
                 std::string_view attribute, std::uint32_t offset) {
  if (!walk.sink) return;
  Verdict verdict;
  verdict.document = report.CurrentIdeFile;
  verdict.offset = offset;
  verdict.kind = kind;
  verdict.value = value;
  verdict.tag = tag;
  verdict.attribute = attribute;
  verdict.frameLabel.assign(report.CurrentFrameLabel,
                            strnlen(report.CurrentFrameLabel, sizeof report.CurrentFrameLabel));
  walk.sink(verdict);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace checks
