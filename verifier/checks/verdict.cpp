// The verdict sink and name comparison.
#include "verifier/checks/verdict.h"

#include <cstring>
#include <utility>

namespace checks {

void SetVerdictSink(VerdictSink sink) { walk.sink = std::move(sink); }

void PassVerdict(EntryKind kind, std::string_view value, std::string_view tag,
                 std::string_view attribute, std::uint32_t offset, std::string_view pictureLink) {
  if (!walk.sink) return;
  Verdict verdict;
  verdict.document = report.CurrentIdeFile;
  verdict.offset = offset;
  verdict.kind = kind;
  verdict.value = value;
  verdict.tag = tag;
  verdict.attribute = attribute;
  verdict.pictureLink = pictureLink;
  verdict.frameLabel.assign(report.CurrentFrameLabel,
                            strnlen(report.CurrentFrameLabel, sizeof report.CurrentFrameLabel));
  walk.sink(verdict);
}

}  // namespace checks
