// A baseline of known NOT FOUND verdicts, so that a team can adopt the
// batch command on documents with old breaks and fail only on new ones.
// Verdicts are keyed without line numbers: an edit elsewhere in a document
// does not make its known breaks new.
#pragma once
#include <compare>
#include <map>
#include <string>
#include <vector>

#include "verifier/app/findings.h"

namespace app {

struct BaselineKey {
  std::string document;  // relative to the start directory, '/'-separated
  std::string kind;      // "FILE", "FRAME", "PROGRAM"
  std::string target;    // the reference as the document writes it
  std::string frame;     // the frame's label, "#n" without one, "" in the document header
  auto operator<=>(const BaselineKey&) const = default;
};

// The key of a NOT FOUND finding.
BaselineKey BaselineKeyOf(const Finding& finding);

// Each key with the number of times it occurs (at least 1).
using Baseline = std::map<BaselineKey, unsigned long>;

// Parses the text of a baseline file. Returns true and fills *baseline, or
// false with *error saying what is wrong ("entry 3: \"count\" must be a
// whole number of at least 1") and *baseline left empty.
bool ParseBaseline(const std::string& text, Baseline* baseline, std::string* error);
// The text of a baseline: entries sorted by key, one member a line, so
// that it diffs well in review; ends with a newline.
std::string BaselineText(const Baseline& baseline);

// Reads the baseline file `path`. False with *error naming the file and
// what was wrong (the system's reason when it could not be read).
bool ReadBaselineFile(const std::string& path, Baseline* baseline, std::string* error);
// Replaces `path` whole with the baseline (a new file renamed over it).
// False with *error naming the file and the system's reason; the old file
// is then as it was.
bool WriteBaselineFile(const std::string& path, const Baseline& baseline, std::string* error);

// Sorts the findings of a command against a baseline, in the order found.
class BaselineMatcher {
 public:
  explicit BaselineMatcher(Baseline known) : remaining_(std::move(known)) {}
  // Whether one more occurrence of the key is known: true while the
  // baseline's count for it is not used up.
  bool Known(const BaselineKey& key);
  // Whether the baseline holds nothing at all (none was given): then no
  // key need be made.
  bool Exhausted() const { return remaining_.empty(); }
  // The entries that occurred less often than the baseline says, with the
  // number of occurrences gone: the breaks fixed since it was written.
  std::vector<std::pair<BaselineKey, unsigned long>> Fixed() const;

 private:
  Baseline remaining_;
};

}  // namespace app
