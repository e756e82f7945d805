// Name resolution: the drive map and the case-insensitive lookup of each
// component, with one cached listing per directory.
#include "platform/names.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <unordered_map>
#include <vector>

#include "platform/ini.h"

namespace win::names {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// One directory's entries by their folded names. A listing taken while the
// directory's timestamp was still fresh could miss an entry created in the
// same timestamp tick, so it is marked racy and listed again next time.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool racy = true;
  std::unordered_map<std::string, std::string> byFolded;
};

struct DriveMap {
  bool loaded = false;
  unsigned long generation = 0;
  bool mapped[26] = {};
  std::string dirs[26];
};

// Listings of more directories than this are dropped wholesale: the cache
// only saves work, so forgetting is always safe.
constexpr std::size_t MaxListings = 512;

struct NamesState {
  std::unordered_map<std::string, Listing> listings;
  DriveMap drives;
  Stats stats;
};
NamesState state;

std::string Folded(std::string_view s) {
  std::string f(s);
  for (char& c : f) c = FoldAscii(c);
  return f;
}

bool Fresh(const timespec& t) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return t.tv_sec + 2 > now.tv_sec;
}

// The listing of an absolute directory path, revalidated by the
// directory's identity and modification time. nullptr when it cannot be
// listed (missing, not a directory, not readable).
const Listing* ListingOf(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = state.listings.find(dir);
  if (it != state.listings.end()) {
    const Listing& l = it->second;
    if (!l.racy && l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
        l.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return &l;
    }
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return nullptr;
  ++state.stats.listings;
  Listing fresh;
  fresh.dev = st.st_dev;
  fresh.ino = st.st_ino;
  fresh.mtime = st.st_mtim;
  fresh.racy = Fresh(st.st_mtim);
  while (const dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    auto [slot, added] = fresh.byFolded.try_emplace(Folded(name), name);
    if (!added && name < slot->second) slot->second = std::string(name);
  }
  closedir(d);
  if (it == state.listings.end() && state.listings.size() >= MaxListings) state.listings.clear();
  Listing& stored = state.listings[dir];
  stored = std::move(fresh);
  return &stored;
}

void LoadDriveMap() {
  const ini::Snapshot& profile = ini::LoadedProfile();
  DriveMap& map = state.drives;
  if (map.loaded && map.generation == profile.generation) return;
  map = DriveMap{};
  map.loaded = true;
  map.generation = profile.generation;
  for (std::string_view key : ini::SectionKeys(profile.doc, "Drives")) {
    if (key.size() != 1) continue;
    char c = key[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') continue;
    std::string_view value;
    if (!ini::FindValue(profile.doc, "Drives", key, &value) || value.empty()) continue;
    map.mapped[c - 'A'] = true;
    map.dirs[c - 'A'] = std::string(value);
  }
}

bool IsDotName(std::string_view c) { return c == "." || c == ".."; }

}  // namespace

int DriveLetter(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

const std::string* DriveDirectory(int letter) {
  if (letter >= 'a' && letter <= 'z') letter = letter - 'a' + 'A';
  if (letter < 'A' || letter > 'Z') return nullptr;
  LoadDriveMap();
  int i = letter - 'A';
  return state.drives.mapped[i] ? &state.drives.dirs[i] : nullptr;
}

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

int CurrentDrive() {
  const std::string cwd = CurrentDirectory();
  if (cwd.empty()) return 0;
  LoadDriveMap();
  int best = 0;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    if (!state.drives.mapped[i]) continue;
    char* real = realpath(state.drives.dirs[i].c_str(), nullptr);
    if (real == nullptr) continue;
    std::string root(real);
    free(real);
    bool holds = root == "/" || cwd == root ||
                 (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 &&
                  cwd[root.size()] == '/');
    if (holds && (best == 0 || root.size() > bestLength)) {
      best = 'A' + i;
      bestLength = root.size();
    }
  }
  return best;
}

bool Resolve(std::string_view name, std::string* out) {
  out->clear();
  if (name.empty()) return true;

  // The directory the components hang from, as written into the result.
  std::string base;
  std::string_view rest = name;
  if (int letter = DriveLetter(name)) {
    const std::string* mapped = DriveDirectory(letter);
    if (mapped == nullptr) return false;
    const std::string dir = *mapped;
    rest = name.substr(2);
    // "C:name" is relative to the current directory when that lies on C,
    // otherwise to C's root: one current directory serves all drives.
    if (!rest.empty() && IsSeparator(rest[0])) {
      base = dir;
    } else if (CurrentDrive() != letter) {
      base = dir;
    }
    if (!base.empty() && base.back() != '/') base.push_back('/');
    if (rest.find_first_not_of("/\\") == std::string_view::npos) {
      // The drive alone: its directory, or the current one.
      *out = base.empty() ? std::string(".") : dir;
      return true;
    }
  } else if (IsSeparator(rest[0])) {
    base = "/";
  }

  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    if (i > start) parts.push_back(rest.substr(start, i - start));
  }
  const bool trailing = IsSeparator(rest.back()) && !parts.empty();

  // The whole name as written exists: nothing to look up.
  std::string joined = base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined.append(parts[i]);
  }
  if (parts.empty()) {
    *out = base.empty() ? std::string(".") : base;
    return true;
  }
  struct stat st;
  if (stat(joined.c_str(), &st) == 0) {
    *out = std::move(joined);
    if (trailing) out->push_back('/');
    return true;
  }

  // Listings are cached by absolute directory, whatever the current one.
  std::string absPrefix;
  if (base.empty() || base[0] != '/') {
    absPrefix = CurrentDirectory();
    if (absPrefix.empty()) absPrefix = ".";
    absPrefix.push_back('/');
  }
  std::string result = base;
  bool missing = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (i > 0) result.push_back('/');
    if (missing || IsDotName(part)) {
      result.append(part);
      continue;
    }
    std::size_t dirLength = result.size();
    result.append(part);
    if (stat(result.c_str(), &st) == 0) continue;
    std::string dir = absPrefix + result.substr(0, dirLength);
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const Listing* listing = ListingOf(dir);
    if (listing != nullptr) {
      auto hit = listing->byFolded.find(Folded(part));
      if (hit != listing->byFolded.end()) {
        result.resize(dirLength);
        result.append(hit->second);
        continue;
      }
    }
    missing = true;
  }
  if (trailing) result.push_back('/');
  *out = std::move(result);
  return true;
}

Stats& CacheStats() { return state.stats; }

void FlushCache() { state.listings.clear(); }

void ForgetDriveMap() { state.drives = DriveMap{}; }

}  // namespace win::names
