// ApplDir from WIN.INI, the move of the older KOLBRIN section into ZUVA,
// and the $(NAME) expansion of domain-list lines.
#include "verifier/app/settings.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/profile.h"

namespace app {

Settings settings;

namespace {

const char* const DefaultApplDir = "C:/ZUVA";

void FatalError(const char* text) { win::MessageBox(nullptr, text, "FATAL ERROR", win::MB_OK); }

// The key names of a section, in file order. The list is taken whole, so
// a section with more names than a fixed buffer holds loses none.
std::vector<std::string> SectionKeys(const char* section) {
  const std::string list = win::ProfileSectionKeys(section);
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    keys.emplace_back(list, at, end - at);
    at = end + 1;
  }
  return keys;
}

// A value of any length: the buffer grows until the value fits, so that
// the migration never cuts a value it copies.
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

// Whether WIN.INI has a section of that name (with or without keys).
bool SectionExists(const char* section) {
  std::vector<char> buffer(1024);
  for (;;) {
    const int size = static_cast<int>(buffer.size());
    const int got = win::GetProfileString(nullptr, nullptr, "", buffer.data(), size);
    if (got < size - 2) break;
    buffer.resize(buffer.size() * 2);
  }
  for (const char* name = buffer.data(); *name != '\0'; name += std::strlen(name) + 1)
    if (strcasecmp(name, section) == 0) return true;
  return false;
}

// Copies every KOLBRIN key into ZUVA, then deletes KOLBRIN. Returns 1, or
// 0 when a write failed: what was written is taken back (the whole ZUVA
// section when there was none before, else the keys written), so WIN.INI
// is as it was and the next start-up tries the move anew.
int MoveKolbrinToZuva(const std::vector<std::string>& keys) {
  const bool zuvaExisted = SectionExists("ZUVA");
  std::size_t written = 0;
  bool ok = true;
  for (const std::string& key : keys) {
    const std::string value = ProfileValue("KOLBRIN", key.c_str(), "");
    if (!win::WriteProfileString("ZUVA", key.c_str(), value.c_str())) {
      ok = false;
      break;
    }
    ++written;
  }
  if (ok && win::WriteProfileString("KOLBRIN", nullptr, nullptr)) return 1;
  if (written > 0 && !zuvaExisted) {
    win::WriteProfileString("ZUVA", nullptr, nullptr);
  } else {
    while (written > 0) win::WriteProfileString("ZUVA", keys[--written].c_str(), nullptr);
  }
  return 0;
}

}  // namespace

// A section that exists without keys counts as missing. Returns 1 with
// settings.ApplDir set, or 0 after a "FATAL ERROR" box.
int LoadSettings() {
  if (!SectionKeys("ZUVA").empty())
    return ReadApplDir("ZUVA", "ZUVA variable in Win.INI file must be shorter than 20 characters");

  const std::vector<std::string> kolbrin = SectionKeys("KOLBRIN");
  if (kolbrin.empty()) {
    FatalError("ZUVA section in Win.INI does not exist!");
    return 0;
  }
  if (!ReadApplDir("KOLBRIN", "KOLBRIN variable in Win.INI file must be shorter than 20 characters"))
    return 0;
  if (!MoveKolbrinToZuva(kolbrin)) {
    FatalError(
        "Win.INI could not be written: the KOLBRIN section was not moved to a ZUVA section, "
        "and Win.INI was left as it was.");
    return 0;
  }
  return 1;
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
  if (value.empty()) return 0;
  const std::size_t restLength = std::strlen(rest);
  if (value.size() + restLength > static_cast<std::size_t>(DomainLineSize - 1)) return 0;

  // rest lies in line itself, behind where the value goes when the value
  // is shorter than "$(NAME)": move it first, as a block that may overlap.
  std::memmove(line + value.size(), rest, restLength + 1);
  std::memcpy(line, value.data(), value.size());
  return static_cast<int>(value.size());
}

}  // namespace app
