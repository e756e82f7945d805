// ApplDir from WIN.INI, the move of the older KOLBRIN section into ZUVA,
// and the $(NAME) expansion of domain-list lines.
#include "verifier/app/settings.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/profile.h"

namespace app {

Settings settings;

namespace {

const char* const DefaultApplDir = "C:/ZUVA";

void FatalError(const char* text) {
  settings.StartupFailed = true;
  win::MessageBox(nullptr, text, "FATAL ERROR", win::MB_OK);
}

// Whether a section has a key. A key list that holds a name with a NUL
// byte, cut there, still counts as a list.
bool HasKeys(const char* section) { return !win::ProfileSectionKeys(section).empty(); }

// A value of any length: the buffer grows until the value fits, so that a
// long value is judged by its whole length and never cut into another.
std::string ProfileValue(const char* section, const char* key, const char* def) {
  std::vector<char> buffer(256);
  for (;;) {
    const int size = static_cast<int>(buffer.size());
    const int got = win::GetProfileString(section, key, def, buffer.data(), size);
    if (got < size - 1) return std::string(buffer.data(), got > 0 ? got : 0);
    buffer.resize(buffer.size() * 2);
  }
}

// Reads ApplDir from section into settings. 1, or 0 after the box that
// names the section when the value has 20 or more characters (settings
// are then left as they were).
int ReadApplDir(const char* section, const char* tooLong) {
  const std::string value = ProfileValue(section, "ApplDir", DefaultApplDir);
  if (value.size() > static_cast<std::size_t>(ApplDirLimit)) {
    FatalError(tooLong);
    return 0;
  }
  std::memcpy(settings.ApplDir, value.c_str(), value.size() + 1);
  return 1;
}

// Each line once, and only so many: a caller that loops over lines without
// end (a fuzzer) must not grow the record without end; a list with more
// failing lines than that loses only the reason of its earliest ones.
void NoteExpansionFailure(ExpansionFailure failure) {
  constexpr std::size_t Kept = 1024;
  std::vector<ExpansionFailure>& kept = settings.ExpansionFailures;
  for (const ExpansionFailure& k : kept)
    if (k.line == failure.line) return;
  if (kept.size() >= Kept) kept.erase(kept.begin());
  kept.push_back(std::move(failure));
}

}  // namespace

// A section that exists without keys counts as missing. Returns 1 with
// settings.ApplDir set, or 0 after a "FATAL ERROR" box.
//
// Another start-up may move KOLBRIN between any two looks at WIN.INI. Its
// move is one replacement, so a KOLBRIN found gone means a ZUVA filled in
// the same file: ZUVA is looked at again before the section is called
// missing, and ApplDir is taken from ZUVA when the move finds nothing left
// to move.
int LoadSettings() {
  const char* const zuvaTooLong = "ZUVA variable in Win.INI file must be shorter than 20 characters";
  settings.StartupFailed = false;
  if (HasKeys("ZUVA")) return ReadApplDir("ZUVA", zuvaTooLong);

  if (!HasKeys("KOLBRIN")) {
    if (HasKeys("ZUVA")) return ReadApplDir("ZUVA", zuvaTooLong);
    FatalError("ZUVA section in Win.INI does not exist!");
    return 0;
  }
  if (!ReadApplDir("KOLBRIN", "KOLBRIN variable in Win.INI file must be shorter than 20 characters"))
    return 0;
  // One replacement of WIN.INI copies every key and removes the section,
  // so a kill, a full disk or a second start-up at the same moment leaves
  // it before or after the move and the next start-up finds it whole.
  switch (win::MoveProfileSection("KOLBRIN", "ZUVA")) {
    case win::MoveResult::Moved:
      return 1;
    case win::MoveResult::NothingToMove:
      return ReadApplDir("ZUVA", zuvaTooLong);
    case win::MoveResult::Failed:
      break;
  }
  FatalError(
      "Win.INI could not be written: the KOLBRIN section was not moved to a ZUVA section, "
      "and Win.INI was left as it was.");
  return 0;
}

// "$(" NAME ")" rest. The name is taken whole up to the ')' (or the end of
// the line) and looked up in [ZUVA]; the line becomes value + rest when
// that fits in DomainLineSize - 1 characters. A line that would not fit is
// refused, not cut: it stays as it was and 0 is returned, as for a name
// without a value, so no other file's name is ever made from it.
int ExpandDomainLine(char* line) {
  if (line == nullptr || line[0] != '$') return 0;
  const char* p = line + 1;
  if (*p != '\0') ++p;  // the '(' by convention; never past the end
  const char* nameStart = p;
  while (*p != '\0' && *p != ')') ++p;
  const std::string name(nameStart, p);
  if (*p != '\0') ++p;
  const char* rest = p;
  if (name.empty()) return 0;

  const std::string value = ProfileValue("ZUVA", name.c_str(), "");
  if (value.empty()) {
    NoteExpansionFailure({line, name, false});
    return 0;
  }
  const std::size_t restLength = std::strlen(rest);
  if (value.size() + restLength > static_cast<std::size_t>(DomainLineSize - 1)) {
    NoteExpansionFailure({line, name, true});
    return 0;
  }

  // rest lies in line itself, behind where the value goes when the value
  // is shorter than "$(NAME)": move it first, as a block that may overlap.
  std::memmove(line + value.size(), rest, restLength + 1);
  std::memcpy(line, value.data(), value.size());
  return static_cast<int>(value.size());
}

}  // namespace app
