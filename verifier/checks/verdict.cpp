// The verdict sink and name comparison.
#include "verifier/checks/verdict.h"

#include <cstring>
#include <utility>

namespace checks {

void SetVerdictSink(VerdictSink sink) { walk.sink = std::move(sink); }

void SetVerdictObserver(VerdictObserver observer) { walk.observer = std::move(observer); }

namespace {

Verdict MakeVerdict(EntryKind kind, std::string_view value, std::string_view tag,
                    std::string_view attribute, std::uint32_t offset,
                    std::string_view pictureLink) {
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
  return verdict;
}

}  // namespace

void PassVerdict(EntryKind kind, std::string_view value, std::string_view tag,
                 std::string_view attribute, std::uint32_t offset, std::string_view pictureLink) {
  if (!walk.sink && !walk.observer) return;
  const Verdict verdict = MakeVerdict(kind, value, tag, attribute, offset, pictureLink);
  if (walk.observer) walk.observer(verdict, false);
  if (walk.sink) walk.sink(verdict);
}

void PassVerdictOf(bool notFound, EntryKind kind, std::string_view value, std::string_view tag,
                   std::string_view attribute, std::uint32_t offset, std::string_view pictureLink) {
  if (notFound)
    PassVerdict(kind, value, tag, attribute, offset, pictureLink);
  else if (walk.observer)
    walk.observer(MakeVerdict(kind, value, tag, attribute, offset, pictureLink), true);
}

}  // namespace checks
