// The report rule every check applies to its verdict, the counters a
// NOT FOUND verdict raises, and the sink that hears of each NOT FOUND.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "verifier/checks/report.h"
#include "verifier/checks/walk.h"

namespace checks {

// The counters a check names for its NOT FOUND verdicts.
enum Counters : unsigned {
  CountFile = 1u,   // FileErrorCount
  CountFrame = 2u,  // FrameErrorCount
  CountBoth = CountFile | CountFrame,
};

// Applies the report rule: a NOT FOUND verdict is written and raises the
// counters named, in both modes; a FOUND verdict is written only when
// ReportAllMessages is set. write() is called with EntryNotFound set for
// it. Returns true for NOT FOUND, so that the caller passes the verdict on
// (PassVerdict) once the document being verified is current again.
template <class Write>
bool ApplyReportRule(bool found, unsigned counters, Write&& write) {
  ++report.ReferencesChecked;
  if (found) {
    if (!report.ReportAllMessages) return false;
    report.EntryNotFound = false;
    write();
    return false;
  }
  report.EntryNotFound = true;
  write();
  if (counters & CountFile) ++report.FileErrorCount;
  if (counters & CountFrame) ++report.FrameErrorCount;
  return true;
}

// A NOT FOUND verdict made at offset of the document being verified, for
// the sink (the batch mode's compiler-style lines). Nothing without a sink.
// pictureLink names the picture link file the verdict came through.
void PassVerdict(EntryKind kind, std::string_view value, std::string_view tag,
                 std::string_view attribute, std::uint32_t offset,
                 std::string_view pictureLink = {});

// Either verdict, as ApplyReportRule's answer (notFound) says: PassVerdict
// for a NOT FOUND one; a FOUND one goes to the observer only (nothing is
// printed for it).
void PassVerdictOf(bool notFound, EntryKind kind, std::string_view value, std::string_view tag,
                   std::string_view attribute, std::uint32_t offset,
                   std::string_view pictureLink = {});

// Hears of every verdict, FOUND or NOT FOUND, as it is passed on: what a
// map of the set is drawn from. Called before the NOT FOUND sink. Set to
// nullptr to stop; the checks' reset leaves it unset.
using VerdictObserver = std::function<void(const Verdict& verdict, bool found)>;
void SetVerdictObserver(VerdictObserver observer);

}  // namespace checks
