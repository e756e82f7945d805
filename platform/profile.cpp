// GetProfileString and WriteProfileString over the WIN.INI file: where it
// lies, reading it (cached while the file stays the same), and replacing it
// atomically after an edit.
#include "platform/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/names.h"
#include "platform/replace_file.h"
#include "platform/sys.h"

namespace win {
namespace {

// What the cached snapshot was read from. A file whose change time may
// still repeat may change again without showing, so such a snapshot is
// never trusted: the next call reads the file again.
struct FileKey {
  std::string path;
  bool missing = false;
  FileIdentity file;  // unless missing
};

struct ProfileState {
  ini::Snapshot snapshot;
  FileKey key;
  bool valid = false;  // key describes snapshot and may be trusted
};
ProfileState state;

bool SameFile(const FileKey& k, const struct stat& st) {
  return !k.missing && k.file == IdentityOf(st);
}

// Installs text as the snapshot; the generation moves only when the text
// differs, so derived data is rebuilt only when it may have changed.
void Install(std::string text, bool ok) {
  if (!state.snapshot.ok || !ok || state.snapshot.doc.text != text ||
      state.snapshot.generation == 0) {
    state.snapshot.doc = ini::Parse(std::move(text));
    ++state.snapshot.generation;
  }
  state.snapshot.ok = ok;
}

// Reads the whole of an open file. false on a read error.
bool ReadAll(int fd, std::string* text) {
  text->clear();
  char piece[65536];
  for (;;) {
    long n = sys::ReadFully(fd, piece, sizeof piece);
    if (n < 0) return false;
    text->append(piece, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < sizeof piece) return true;
  }
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// mkdir -p. true when dir exists as a directory afterwards.
bool MakeDirectories(const std::string& dir) {
  struct stat st;
  if (sys::Stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentOf(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  return sys::Mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

// Replaces the file at path by text, flushed to the disk, so that a reader
// sees either the old or the new file and never a part. A symbolic link is
// followed, so the file it names is replaced and the link stays. On
// failure the old file is untouched and no temporary file is left.
bool ReplaceFile(const std::string& path, const std::string& text) {
  if (!MakeDirectories(ParentOf(path))) return false;
  ReplaceOptions options;
  options.followLink = true;
  options.flush = true;
  const bool ok = ReplaceFileWith(path, options, text.data(), text.size()) != 0;
  names::NoteNamesChanged();
  return ok;
}

// Reads WIN.INI again unless the cached snapshot still describes it.
// force skips the cache (writes always start from the file as it is now).
const ini::Snapshot& Load(bool force) {
  const std::string path = ProfilePath();
  struct stat st;
  if (sys::Stat(path.c_str(), &st) != 0) {
    bool absent = errno == ENOENT || errno == ENOTDIR;
    if (absent && !force && state.valid && state.key.missing && state.key.path == path) {
      return state.snapshot;
    }
    Install(std::string(), absent);
    state.key = FileKey{path, true};
    state.valid = absent;
    return state.snapshot;
  }
  if (!force && state.valid && state.key.path == path && SameFile(state.key, st)) {
    return state.snapshot;
  }

  int fd = sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  struct stat opened;
  // Taken before the read: what the read gives is all the stamp stands for
  // only once no change after this moment could repeat it.
  timespec readAt{};
  clock_gettime(CLOCK_REALTIME, &readAt);
  if (fd < 0 || sys::Fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode) || !ReadAll(fd, &text)) {
    if (fd >= 0) sys::Close(fd);
    // A read that fails on a file that looks as it did when it was last
    // read gives that reading, not an empty file: a passing fault must not
    // turn the settings into their defaults. A write never relies on it.
    if (!force && state.snapshot.ok && state.key.path == path && SameFile(state.key, st))
      return state.snapshot;
    Install(std::string(), false);
    state.valid = false;
    return state.snapshot;
  }
  sys::Close(fd);
  Install(std::move(text), true);
  state.key = FileKey{path, false, IdentityOf(opened)};
  state.valid = !state.key.file.MayRepeat(readAt);
  return state.snapshot;
}

// A name or value as a C caller sees it: up to a NUL that a damaged file
// may hold, so that counts and list separators stay true.
std::string_view AsCString(std::string_view text) { return text.substr(0, text.find('\0')); }

int CopyCut(std::string_view text, char* buffer, int size) {
  text = AsCString(text);
  std::size_t n = text.size();
  if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// The NUL-separated list form of GetProfileString.
int CopyList(std::vector<std::string_view> names, char* buffer, int size) {
  for (std::string_view& name : names) name = AsCString(name);
  std::size_t total = 0;
  for (std::string_view name : names) total += name.size() + 1;
  if (total + 1 <= static_cast<std::size_t>(size)) {
    char* p = buffer;
    for (std::string_view name : names) {
      std::memcpy(p, name.data(), name.size());
      p += name.size();
      *p++ = '\0';
    }
    *p = '\0';
    if (total == 0 && size >= 2) buffer[1] = '\0';
    return static_cast<int>(total);
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // Cut: the list still ends in two NULs and the count says size - 2.
  std::size_t room = static_cast<std::size_t>(size - 2);
  std::size_t at = 0;
  for (std::string_view name : names) {
    if (at >= room) break;
    std::size_t n = name.size() < room - at ? name.size() : room - at;
    std::memcpy(buffer + at, name.data(), n);
    at += n;
    if (at < room) buffer[at++] = '\0';
  }
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Whether the text an edit built says what the edit asked for: the value
// reads back as given, a removed key or section is gone.
bool ReadsBack(const ini::Document& doc, const char* section, const char* key,
               const char* value) {
  if (key == nullptr) return ini::FindSection(doc, section) < 0;
  std::string_view found;
  const bool there = ini::FindValue(doc, section, key, &found);
  if (value == nullptr) return !there;
  return there && found == value;
}

// A section's keys by their folded names, each with its first value.
std::unordered_map<std::string, std::string_view> KeyValues(const ini::Document& doc,
                                                            std::string_view section) {
  std::unordered_map<std::string, std::string_view> values;
  long header = ini::FindSection(doc, section);
  if (header < 0) return values;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < doc.lines.size(); ++i) {
    const ini::Line& line = doc.lines[i];
    if (line.kind == ini::LineKind::Section) break;
    if (line.kind != ini::LineKind::Key) continue;
    std::string folded(ini::NameOf(doc, line));
    for (char& c : folded) c = ini::FoldAscii(c);
    values.try_emplace(std::move(folded), ini::ValueOf(doc, line));
  }
  return values;
}

// Whether `after` holds every key of `from` in `to` with its whole value,
// and no section `from` any more.
bool MovedWhole(const ini::Document& before, const ini::Document& after, const char* from,
                const char* to) {
  if (ini::FindSection(after, from) >= 0) return false;
  const auto moved = KeyValues(after, to);
  for (const auto& [key, value] : KeyValues(before, from)) {
    auto hit = moved.find(key);
    if (hit == moved.end() || hit->second != value) return false;
  }
  return true;
}

// Writes text as the new WIN.INI and makes it the snapshot. On failure
// WIN.INI and the snapshot are as they were.
BOOL Replace(std::string text) {
  if (!ReplaceFile(ProfilePath(), text)) return FALSE;
  Install(std::move(text), true);
  state.valid = false;  // the next read checks the new file once more
  return TRUE;
}

}  // namespace

namespace ini {
const Snapshot& LoadedProfile() { return Load(false); }
}  // namespace ini

std::string ProfilePath() {
  const char* env = getenv("WININI");
  if (env != nullptr && *env != '\0') return env;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG rules say.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zuva/win.ini";
  const char* home = getenv("HOME");
  std::string base;
  if (home != nullptr && *home != '\0') {
    base = home;
  } else if (const passwd* pw = getpwuid(getuid())) {
    base = pw->pw_dir;
  }
  return base + "/.config/zuva/win.ini";
}

int GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                     int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const ini::Document& doc = Load(false).doc;
  if (section == nullptr) return CopyList(ini::SectionNames(doc), buffer, size);
  if (key == nullptr) return CopyList(ini::SectionKeys(doc, section), buffer, size);
  std::string_view value;
  if (!ini::FindValue(doc, section, key, &value)) value = def != nullptr ? def : "";
  return CopyCut(value, buffer, size);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  if (section == nullptr) return FALSE;
  const ini::Snapshot& current = Load(true);
  if (!current.ok) return FALSE;  // never write over a file we could not read
  std::string text;
  ini::EditResult result;
  if (key == nullptr) {
    result = ini::RemoveSection(current.doc, section, &text);
  } else if (value == nullptr) {
    result = ini::RemoveKey(current.doc, section, key, &text);
  } else {
    result = ini::SetValue(current.doc, section, key, value, &text);
  }
  if (result == ini::EditResult::Invalid) return FALSE;
  if (result == ini::EditResult::Unchanged) return TRUE;
  if (!ReadsBack(ini::Parse(text), section, key, value)) return FALSE;
  return Replace(std::move(text));
}

MoveResult MoveProfileSection(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return MoveResult::Failed;
  const ini::Snapshot& current = Load(true);
  if (!current.ok) return MoveResult::Failed;
  std::string text;
  const ini::EditResult result = ini::MoveSection(current.doc, from, to, &text);
  if (result == ini::EditResult::Invalid) return MoveResult::Failed;
  if (result == ini::EditResult::Unchanged) return MoveResult::NothingToMove;
  if (!MovedWhole(current.doc, ini::Parse(text), from, to)) return MoveResult::Failed;
  return Replace(std::move(text)) ? MoveResult::Moved : MoveResult::Failed;
}

std::string ProfileSectionKeys(const char* section) {
  std::string list;
  if (section == nullptr) return list;
  for (std::string_view name : ini::SectionKeys(Load(false).doc, section)) {
    list.append(AsCString(name));
    list.push_back('\0');
  }
  if (!list.empty()) list.push_back('\0');
  return list;
}

}  // namespace win
