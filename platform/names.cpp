// Name resolution: the drive map and the case-insensitive lookup of each
// component, with one cached listing per directory.
#include "platform/names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/ini.h"
#include "platform/shared_journal.h"
#include "platform/sys.h"

namespace win::names {
namespace {

using ini::FoldAscii;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A directory by identity, so that one listing serves every path that
// leads to it, whatever the current directory is.
struct DirKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirKey& o) const { return dev == o.dev && ino == o.ino; }
};
struct DirKeyHash {
  std::size_t operator()(const DirKey& k) const {
    return std::hash<unsigned long long>()(
        static_cast<unsigned long long>(k.ino) * 0x9E3779B97F4A7C15ull ^
        static_cast<unsigned long long>(k.dev));
  }
};

// The entries of a directory whose names fold to the same name.
struct Spellings {
  std::string first;     // the first in byte order
  bool several = false;  // more than one entry folds to the same name
};

// One directory's entries by their folded names, valid while the
// directory's modification time stays the one it was listed at. A listing
// taken while that time was still fresh could miss an entry created in the
// same timestamp step, so it is marked racy and listed again next time.
//
// A listing the program patched with names it created itself stands on the
// directory's time after the create, which cannot show what someone else
// did at the same moment: it is trusted until trustUntil (real time) and
// then read again, racy or not.
//
// journalAt is the shared journal's size before the listing was read (or
// last caught up): every change of the program's own below it is in the
// listing, and the ones from it on may be patched in.
struct Listing {
  FileIdentity directory;  // as listed; its modification time decides
  bool racy = true;
  bool patched = false;
  long long trustUntil = 0;  // nanoseconds of CLOCK_REALTIME, while patched
  unsigned long journalGeneration = 0;
  std::size_t journalAt = 0;
  std::unordered_map<std::string, Spellings> byFolded;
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
  std::unordered_map<DirKey, Listing, DirKeyHash> listings;
  DriveMap drives;
  Stats stats;
  std::string folded;  // scratch for look-ups, so that they allocate nothing
};
NamesState state;

// What one look-up found, remembered. Entries are kept per current
// directory (by its identity), by the name as given.
struct Remembered {
  bool ok = false;
  bool found = false;
  std::string path;
  struct stat st {};
  unsigned long seenAt = 0;  // Memory::writeClock when it was looked up
};

// A name's hash, eight bytes at a time: a run asks for the same few
// hundred names a hundred thousand times, and a byte-wise hash of each
// cost more than the rest of the look-up. Reads overlap at the end instead
// of stepping through a tail byte by byte.
std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
std::uint64_t Load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}
[[gnu::always_inline]] inline std::uint64_t HashName(std::string_view name) {
  const char* p = name.data();
  std::size_t n = name.size();
  std::uint64_t h = 0x243F6A8885A308D3ull ^ n;
  if (n >= 8) {
    for (; n > 8; n -= 8, p += 8) h = Mix(h, Load8(p));
    h = Mix(h, Load8(p + n - 8));
  } else if (n >= 4) {
    h = Mix(h, Load4(p) << 32 | Load4(p + n - 4));
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    h = Mix(h, byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
  }
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// Whether two names of one length n are the same bytes, compared as the
// hash reads them: a name whose hash matched is almost always the same.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (; n > 8; n -= 8, a += 8, b += 8)
      if (Load8(a) != Load8(b)) return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The remembered names of one directory: the entries side by side in one
// vector (no allocation of a node each) and an open-addressed table of
// their places, probed by a hash taken of the name as given (no key
// built). A name is compared only where its hash matches. Entries move
// when one is forgotten or the vector grows, so a reference to one holds
// only until the table next changes.
class RememberedNames {
 public:
  struct Entry {
    std::uint64_t hash;
    std::string name;
    Remembered seen;
  };

  // The entry of that name, or nullptr.
  Entry* Find(std::string_view name) {
    if (entries_.empty()) return nullptr;
    const std::uint64_t hash = HashName(name);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const std::uint32_t place = slots_[at];
      if (place == 0) return nullptr;
      Entry& e = entries_[place - 1];
      if (e.hash == hash && e.name.size() == name.size() &&
          SameBytes(e.name.data(), name.data(), name.size()))
        return &e;
    }
  }

  // The entry of that name, made with an empty answer when there was none
  // (*added tells which).
  Entry& Insert(std::string_view name, bool* added) {
    if (Entry* e = Find(name)) {
      *added = false;
      return *e;
    }
    *added = true;
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t hash = HashName(name);
    entries_.push_back(Entry{hash, std::string(name), Remembered{}});
    Place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back();
  }

  // Whether there was an entry of that name to forget.
  bool Erase(std::string_view name) {
    if (entries_.empty()) return false;
    const std::uint64_t hash = HashName(name);
    std::size_t at = hash & mask_;
    for (;; at = (at + 1) & mask_) {
      const std::uint32_t place = slots_[at];
      if (place == 0) return false;
      const Entry& e = entries_[place - 1];
      if (e.hash == hash && std::string_view(e.name) == name) break;
    }
    const std::uint32_t gone = slots_[at];
    // The slots after it that probed past it move back into the hole, so
    // that no look-up stops short of its entry.
    for (std::size_t next = (at + 1) & mask_;; next = (next + 1) & mask_) {
      const std::uint32_t place = slots_[next];
      if (place == 0) break;
      const std::size_t home = entries_[place - 1].hash & mask_;
      if (((next - home) & mask_) >= ((next - at) & mask_)) {
        slots_[at] = place;
        at = next;
      }
    }
    slots_[at] = 0;
    // The last entry takes the place of the one forgotten.
    const auto last = static_cast<std::uint32_t>(entries_.size());
    if (gone != last) {
      *SlotOf(entries_.back().hash, last) = gone;
      entries_[gone - 1] = std::move(entries_.back());
    }
    entries_.pop_back();
    return true;
  }

  void Clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), 0u);
  }

 private:
  void Place(std::uint64_t hash, std::uint32_t place) {
    std::size_t at = hash & mask_;
    while (slots_[at] != 0) at = (at + 1) & mask_;
    slots_[at] = place;
  }
  std::uint32_t* SlotOf(std::uint64_t hash, std::uint32_t place) {
    std::size_t at = hash & mask_;
    while (slots_[at] != place) at = (at + 1) & mask_;
    return &slots_[at];
  }
  void Grow() {
    const std::size_t size = std::max<std::size_t>(16, slots_.size() * 2);
    slots_.assign(size, 0u);
    mask_ = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      Place(entries_[i].hash, static_cast<std::uint32_t>(i + 1));
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // place in entries_ + 1; 0 for none
  std::size_t mask_ = 0;
};

// More names than this are forgotten wholesale.
constexpr std::size_t MaxRemembered = 65536;

// The look-ups remembered while a RememberLookups is open, and what they
// depend on. Between two of them they are kept only while the program runs
// unattended, and every change of the program's own is told to them then
// as during a run.
struct Memory {
  int depth = 0;
  int unattended = 0;
  bool programStarted = false;
  bool cwdKnown = false;
  DirKey cwd{};
  RememberedNames* here = nullptr;  // the names of cwd, while cwdKnown
  bool cwdTextKnown = false;
  std::string cwdText;
  bool driveKnown = false;
  int drive = 0;
  std::unordered_map<DirKey, RememberedNames, DirKeyHash> byDirectory;
  std::size_t count = 0;  // names in byDirectory
  // The files written while look-ups are remembered, each with the
  // writeClock of its last write: what was found of it before is looked up
  // again. writtenBits has the bit of each one's WrittenBit, so that most
  // answers (of files never written) are told apart without a look in it:
  // a run that writes a report beside each of thousands of documents sets
  // a few thousand of its bits.
  std::unordered_map<DirKey, unsigned long, DirKeyHash> written;
  std::array<std::uint64_t, 1024> writtenBits{};
  bool anyWritten = false;
  unsigned long writeClock = 0;
  // Where to find the answers a create or delete of the program's own may
  // change, so that forgetting them costs no walk over all: the names found
  // missing or as directories since the last such change, and the names
  // found as files by their last part, folded. A key whose answer has gone
  // or changed meanwhile is merely looked up again.
  std::vector<std::pair<DirKey, std::string>> unsettled;
  std::unordered_map<std::string, std::vector<std::pair<DirKey, std::string>>> byLastPart;
};
Memory memory;

bool Remembering() { return memory.depth > 0 && !memory.programStarted; }

// Whether what is remembered must follow the program's own changes: during
// a run, and between the runs of an unattended program, which keeps it.
bool Holding() { return memory.depth > 0 || memory.unattended > 0; }

void Forget() {
  memory.byDirectory.clear();
  memory.unsettled.clear();
  memory.byLastPart.clear();
  memory.count = 0;
  memory.here = nullptr;
  memory.written.clear();
  if (memory.anyWritten) memory.writtenBits.fill(0);
  memory.anyWritten = false;
  memory.cwdKnown = false;
  memory.cwdTextKnown = false;
  memory.driveKnown = false;
}

[[gnu::noinline]] bool LearnCurrentDirectory() {
  struct stat st;
  if (sys::Stat(".", &st) != 0) return false;
  memory.cwd = DirKey{st.st_dev, st.st_ino};
  memory.here = &memory.byDirectory[memory.cwd];
  memory.cwdKnown = true;
  return true;
}

bool KnowCurrentDirectory() { return memory.cwdKnown || LearnCurrentDirectory(); }

// The place of a file's bit in writtenBits: word and bit.
std::pair<std::size_t, std::uint64_t> WrittenBit(dev_t device, ino_t inode) {
  std::uint64_t h = static_cast<std::uint64_t>(inode) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(device);
  h ^= h >> 32;
  const std::size_t bit = static_cast<std::size_t>(h) & (memory.writtenBits.size() * 64 - 1);
  return {bit / 64, std::uint64_t{1} << (bit % 64)};
}

bool WrittenSince(const Remembered& seen) {
  if (!seen.found || !memory.anyWritten) return false;
  const auto [word, bit] = WrittenBit(seen.st.st_dev, seen.st.st_ino);
  if ((memory.writtenBits[word] & bit) == 0) return false;
  auto it = memory.written.find(DirKey{seen.st.st_dev, seen.st.st_ino});
  return it != memory.written.end() && it->second > seen.seenAt;
}

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool Trusted(const Listing& listing) {
  return listing.patched ? NowNs() < listing.trustUntil : !listing.racy;
}

// The cached listing of the directory whose status `seen` was just taken,
// while it is not racy and the directory's time is unchanged; else nullptr.
const Listing* CachedListing(const struct stat& seen) {
  if (!S_ISDIR(seen.st_mode)) return nullptr;
  auto it = state.listings.find(DirKey{seen.st_dev, seen.st_ino});
  if (it != state.listings.end() && SameTime(it->second.directory.modified, seen.st_mtim) &&
      Trusted(it->second)) {
    return &it->second;
  }
  return nullptr;
}

// Adds (or takes out) one name of the program's own to a listing. false
// when the listing cannot follow a removal: the name is one of several
// spellings, of which only the first is kept.
bool ApplyChange(Listing& listing, std::string_view name, bool added) {
  std::string folded(name);
  for (char& c : folded) c = FoldAscii(c);
  if (added) {
    auto [slot, fresh] =
        listing.byFolded.try_emplace(std::move(folded), Spellings{std::string(name)});
    if (!fresh && slot->second.first != name) {
      slot->second.several = true;
      if (name < slot->second.first) slot->second.first = std::string(name);
    }
    return true;
  }
  auto slot = listing.byFolded.find(folded);
  if (slot == listing.byFolded.end()) return true;
  if (slot->second.several || slot->second.first != name) return false;
  listing.byFolded.erase(slot);
  return true;
}

void MarkPatched(Listing& listing) {
  if (!listing.patched) {
    listing.patched = true;
    listing.trustUntil = NowNs() + PatchedListingTrustNs;
  }
}

// Whether the changes written in the journal since the listing's
// position, for this directory, bring the listing to the time `now` the
// directory has: each change starts at the time the one before it left,
// the listing's own time is one of theirs, and the last leaves `now`. A
// time that does not join was made by a change nobody in this run wrote
// down, and the directory is read again. Looked at while no change of the
// program's own is under way, so that every one made is written down.
bool Joins(const DirKey& key, const Listing& listing, std::size_t from, std::size_t end,
           const timespec& now) {
  const timespec listed = listing.directory.modified;
  bool any = false, joined = false;
  timespec last{};
  for (std::size_t i = from; i < end; ++i) {
    const journal::Change c = journal::At(i);
    if (c.device != key.dev || c.inode != key.ino) continue;
    if (!c.known || (any && !SameTime(c.before, last))) return false;
    if (!any) joined = SameTime(listed, c.before);
    any = true;
    last = c.after;
    joined = joined || SameTime(listed, c.after);
  }
  return any && joined && SameTime(last, now);
}

constexpr long long LookWithoutLockNs = 2000000LL;

// The directory's status and the journal's size, taken while no change of
// the program's own was under way, and whether the changes join up: first
// without the lock (the same even sequence number around the look), and
// when changes keep coming for LookWithoutLockNs, under it.

bool LookUnderway(const char* dir, const DirKey& key, const Listing& listing, std::size_t from,
                  struct stat* st, std::size_t* end, bool* joins) {
  // Taking the lock queues the reader behind every change waiting for it,
  // and while the workers of a run create files in one directory one after
  // another that queue never empties. A change holds the lock for some tens
  // of microseconds, so a reader that waits a little longer than many of
  // them for a gap between two finds one nearly always.
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int attempt = 0;; ++attempt) {
    if (attempt >= 4 && attempt % 8 == 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) >=
          LookWithoutLockNs)
        break;
    }
    const unsigned long before = journal::Sequence();
    if (before % 2 != 0) {
      sched_yield();
      continue;
    }
    if (sys::Stat(dir, st) != 0) return false;
    *end = journal::Size();
    *joins = !journal::Broken() && Joins(key, listing, from, *end, st->st_mtim);
    if (journal::Sequence() == before) return true;
  }
  if (!journal::Lock()) return false;
  const bool seen = sys::Stat(dir, st) == 0;
  if (seen) {
    *end = journal::Size();
    *joins = !journal::Broken() && Joins(key, listing, from, *end, st->st_mtim);
  }
  journal::Unlock();
  return seen;
}

// Brings the listing up to the directory's present content from the
// journal when its changes join up. They are applied from the listing's
// position on even where the listing already holds some of them (one made
// while it was read): in their order, each name ends as its last change
// left it. false when the listing cannot follow them.
bool CatchUpListing(const char* dir, const DirKey& key, Listing& listing) {
  const std::size_t from =
      listing.journalGeneration == journal::Generation() ? listing.journalAt : 0;
  struct stat st;
  std::size_t end = 0;
  bool joins = false;
  // A process amid a change of its own cannot see the others still.
  if (journal::Holding()) return false;
  if (!LookUnderway(dir, key, listing, from, &st, &end, &joins) || !joins) return false;
  if (st.st_dev != key.dev || st.st_ino != key.ino) return false;
  for (std::size_t i = from; i < end; ++i) {
    const journal::Change c = journal::At(i);
    if (c.device != key.dev || c.inode != key.ino) continue;
    if (!ApplyChange(listing, c.name, c.added)) return false;
  }
  listing.directory = IdentityOf(st);
  listing.journalGeneration = journal::Generation();
  listing.journalAt = end;
  MarkPatched(listing);
  return true;
}

// The cached listing of key caught up from the journal, or nullptr. A
// patched listing whose trust has run out is read again, journal or not.
const Listing* CatchUp(const char* dir, const DirKey& key) {
  if (!journal::Active() || journal::Broken()) return nullptr;
  auto it = state.listings.find(key);
  if (it == state.listings.end()) return nullptr;
  Listing& listing = it->second;
  if (listing.patched && NowNs() >= listing.trustUntil) return nullptr;
  if (CatchUpListing(dir, key, listing)) return &listing;
  // Half caught up, it would serve nobody.
  state.listings.erase(it);
  return nullptr;
}

// The listing of the directory `dir` (a path as the caller may open it),
// whose status `seen` was just taken: the cached one while it is valid,
// or caught up from the journal of the program's own changes, otherwise
// read again. nullptr when it cannot be listed (not a directory, not
// readable).
const Listing* ListingOf(const char* dir, const struct stat& seen) {
  if (!S_ISDIR(seen.st_mode)) return nullptr;
  if (const Listing* cached = CachedListing(seen)) return cached;
  if (const Listing* caught = CatchUp(dir, DirKey{seen.st_dev, seen.st_ino})) return caught;
  // Taken before the read: every change written below it was made before.
  const std::size_t journalAt = journal::Size();
  // The identity and the time stored are those of the directory actually
  // read, even if the path was moved to another one since `seen`.
  const int fd = sys::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  DIR* d = sys::Fstat(fd, &st) == 0 ? sys::OpenDirectory(fd) : nullptr;
  if (d == nullptr) {
    sys::Close(fd);
    return nullptr;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  ++state.stats.listings;
  Listing fresh;
  fresh.directory = IdentityOf(st);
  fresh.racy = StampMayRepeat(fresh.directory.modified, now);
  fresh.journalGeneration = journal::Generation();
  fresh.journalAt = journalAt;
  for (;;) {
    const dirent* e = sys::ReadDirectory(d);
    if (e == nullptr) {
      // A listing cut short by an error serves this look-up only.
      if (errno != 0) fresh.racy = true;
      break;
    }
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    auto [slot, added] =
        fresh.byFolded.try_emplace(std::move(folded), Spellings{std::string(name)});
    if (!added) {
      slot->second.several = true;
      if (name < slot->second.first) slot->second.first = std::string(name);
    }
  }
  sys::CloseDirectory(d);
  const DirKey key{st.st_dev, st.st_ino};
  if (state.listings.size() >= MaxListings && state.listings.find(key) == state.listings.end()) {
    state.listings.clear();
  }
  Listing& stored = state.listings[key];
  stored = std::move(fresh);
  return &stored;
}

// The entries of `listing` that `part` names ignoring case, or nullptr.
const Spellings* Find(const Listing& listing, std::string_view part) {
  std::string& folded = state.folded;
  folded.assign(part);
  for (char& c : folded) c = FoldAscii(c);
  auto hit = listing.byFolded.find(folded);
  return hit != listing.byFolded.end() ? &hit->second : nullptr;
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

// A name as written, in native form: the directory its components hang
// from (`base`, the first baseLength bytes), then the components joined by
// single '/'. `alone` when there is no component: path is then the whole
// answer. `trailing` when the name ended in a separator, which path leaves
// out.
struct Written {
  std::string path;
  std::size_t baseLength = 0;
  bool alone = false;
  bool trailing = false;
};

// false when the name starts with a drive letter that is not mapped.
bool Parse(std::string_view name, Written* w) {
  std::string& path = w->path;
  std::string_view rest = name;
  if (int letter = DriveLetter(name)) {
    const std::string* mapped = DriveDirectory(letter);
    if (mapped == nullptr) return false;
    // A copy: CurrentDrive may read the drive map again.
    const std::string dir = *mapped;
    rest = name.substr(2);
    // "C:name" is relative to the current directory when that lies on C,
    // otherwise to C's root: one current directory serves all drives.
    if ((!rest.empty() && IsSeparator(rest[0])) || CurrentDrive() != letter) {
      path = dir;
      if (path.back() != '/') path.push_back('/');
    }
    if (rest.find_first_not_of("/\\") == std::string_view::npos) {
      // The drive alone: its directory, or the current one.
      path = path.empty() ? std::string(".") : dir;
      w->alone = true;
      return true;
    }
  } else if (IsSeparator(rest[0])) {
    path = "/";
  }
  w->baseLength = path.size();
  path.reserve(path.size() + rest.size());
  bool any = false;
  for (std::size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    if (i == start) continue;
    if (any) path.push_back('/');
    path.append(rest.data() + start, i - start);
    any = true;
  }
  if (!any) {
    // Separators alone: the root.
    w->alone = true;
    return true;
  }
  w->trailing = IsSeparator(rest.back());
  return true;
}

}  // namespace

// A change gets a time from the kernel's tick clock, which trails the real
// time by less than a tick, cut to the file system's step. A time with a
// part below the millisecond comes from a file system with fine stamps:
// its step is that tick (a few milliseconds; a tenth of a second is the
// margin). Any other time may come from one that stores whole seconds,
// two seconds (FAT) or ten milliseconds (exFAT), and gets two seconds.
bool StampMayRepeat(const timespec& stamp, const timespec& seenAt) {
  constexpr long long Second = 1000000000LL;
  const long long step = stamp.tv_nsec % 1000000 != 0 ? Second / 10 : 2 * Second;
  const long long since = (static_cast<long long>(seenAt.tv_sec) - stamp.tv_sec) * Second +
                          (seenAt.tv_nsec - stamp.tv_nsec);
  return since < step;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int DriveLetter(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

bool IsAnchored(std::string_view name) {
  return (!name.empty() && IsSeparator(name[0])) || DriveLetter(name) != 0;
}

const std::string* DriveDirectory(int letter) {
  if (letter >= 'a' && letter <= 'z') letter = letter - 'a' + 'A';
  if (letter < 'A' || letter > 'Z') return nullptr;
  LoadDriveMap();
  int i = letter - 'A';
  return state.drives.mapped[i] ? &state.drives.dirs[i] : nullptr;
}

namespace {

std::string AskCurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

int AskCurrentDrive() {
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

}  // namespace

// While look-ups are remembered the directory can only change through EnterDirectory,
// which forgets these.
std::string CurrentDirectory() {
  if (!Remembering()) return AskCurrentDirectory();
  if (!memory.cwdTextKnown) {
    memory.cwdText = AskCurrentDirectory();
    memory.cwdTextKnown = !memory.cwdText.empty();
  }
  return memory.cwdText;
}

int CurrentDrive() {
  if (!Remembering()) return AskCurrentDrive();
  if (!memory.driveKnown) {
    memory.drive = AskCurrentDrive();
    memory.driveKnown = true;
  }
  return memory.drive;
}

bool AsWritten(std::string_view name, std::string* out) {
  out->clear();
  if (name.empty()) return true;
  Written w;
  if (!Parse(name, &w)) return false;
  *out = std::move(w.path);
  if (w.trailing) out->push_back('/');
  return true;
}

namespace {

bool ResolveNow(std::string_view name, std::string* out, struct stat* st, bool* found) {
  ++state.stats.resolutions;
  out->clear();
  if (found != nullptr) *found = false;
  if (name.empty()) return true;
  Written w;
  if (!Parse(name, &w)) return false;
  struct stat own;
  struct stat* status = st != nullptr ? st : &own;
  if (w.alone) {
    *out = std::move(w.path);
    if (found != nullptr) *found = sys::Stat(out->c_str(), status) == 0;
    return true;
  }

  // The whole name as written exists: nothing to look up, since an exact
  // match is every component's first choice.
  const std::string& joined = w.path;
  if (sys::Stat(joined.c_str(), status) == 0) {
    *out = joined;
    if (w.trailing) out->push_back('/');
    if (found != nullptr) *found = !w.trailing || S_ISDIR(status->st_mode);
    return true;
  }

  // Component by component: each one as written when that exists, else
  // the first entry of its directory's listing that matches ignoring case.
  // The status of the name built so far, when known, revalidates the
  // listing the next component is looked up in; a valid cached listing
  // also tells, without a call, when the name as written is not there.
  std::string result(joined, 0, w.baseLength);
  std::string dir;
  struct stat probe;
  bool known = false;   // *status describes result
  bool exact = true;    // result is still joined's prefix, as written
  bool missing = false;
  for (std::size_t at = w.baseLength; at < joined.size();) {
    std::size_t end = joined.find('/', at);
    if (end == std::string::npos) end = joined.size();
    const std::string_view part(joined.data() + at, end - at);
    const bool first = at == w.baseLength;
    const bool last = end == joined.size();
    at = end + 1;
    if (!first) result.push_back('/');
    if (missing || IsDotName(part)) {
      result.append(part);
      known = false;
      continue;
    }
    const std::size_t dirLength = result.size();
    const Listing* listing = known ? CachedListing(*status) : nullptr;
    const Spellings* entry = listing != nullptr ? Find(*listing, part) : nullptr;
    result.append(part);
    if (listing != nullptr && entry == nullptr) {
      missing = true;
      continue;
    }
    // As written first, unless that is known to fail: the whole name as
    // written does not exist, or the listing has only another spelling.
    const bool mayExist =
        !(exact && last) && (entry == nullptr || entry->first == part || entry->several);
    if (mayExist && sys::Stat(result.c_str(), &probe) == 0) {
      *status = probe;
      known = true;
      continue;
    }
    if (listing == nullptr) {
      dir.assign(result, 0, dirLength);
      if (dir.empty()) dir = ".";
      if (!known && sys::Stat(dir.c_str(), status) != 0) {
        missing = true;
        continue;
      }
      listing = ListingOf(dir.c_str(), *status);
      entry = listing != nullptr ? Find(*listing, part) : nullptr;
    }
    known = false;
    if (entry == nullptr) {
      missing = true;
      continue;
    }
    exact = exact && entry->first == part;
    result.resize(dirLength);
    result.append(entry->first);
    // A directory found through its parent's listing: its status now
    // revalidates its own listing for the next component, which is likely
    // spelt the same way and so not there as written either.
    if (!last) known = sys::Stat(result.c_str(), status) == 0;
  }
  if (w.trailing) result.push_back('/');
  if (found != nullptr && !missing) {
    if (known) {
      *found = !w.trailing || S_ISDIR(status->st_mode);
    } else {
      *found = sys::Stat(result.c_str(), status) == 0;
    }
  }
  *out = std::move(result);
  return true;
}

const Remembered& Remember(std::string_view name);
[[gnu::noinline]] const Remembered& LookUpAndRemember(std::string_view name);

// A name whose directory met while look-ups are remembered, and whose last part that
// directory's listing does not hold in any case, is missing: found without
// a call, with the path Resolve would give it.
bool KnownMissing(std::string_view name, Remembered* now) {
  // The last separator, looked for by hand: find_last_of with a set of two
  // calls memchr once for each byte it passes.
  std::size_t slash = name.size();
  while (slash > 0 && !IsSeparator(name[slash - 1])) --slash;
  if (slash == 0) return false;
  --slash;
  const std::string_view part = name.substr(slash + 1);
  if (part.empty() || IsDotName(part)) return false;
  const Remembered& parent = Remember(name.substr(0, slash + 1));
  if (!parent.ok || !parent.found || parent.path.empty()) return false;
  const Listing* listing = CachedListing(parent.st);
  if (listing == nullptr || Find(*listing, part) != nullptr) return false;
  now->ok = true;
  now->found = false;
  now->path = parent.path;
  if (now->path.back() != '/') now->path.push_back('/');
  now->path.append(part);
  return true;
}

// What Resolve finds for the name while look-ups are remembered, looked up now only when
// it is not remembered or the file it found has been written since.
const Remembered& Remember(std::string_view name) {
  RememberedNames::Entry* known = memory.here->Find(name);
  if (known != nullptr && !WrittenSince(known->seen)) return known->seen;
  return LookUpAndRemember(name);
}

const Remembered& LookUpAndRemember(std::string_view name) {
  RememberedNames& names = *memory.here;
  // A name looked up again after a write keeps its place in the indexes
  // below when its answer stays of the same kind and path. (The entry may
  // move while a parent is looked up: what it said is taken first.)
  const RememberedNames::Entry* it = names.Find(name);
  const bool again = it != nullptr;
  const bool wasUnsettled = again && (!it->seen.found || S_ISDIR(it->seen.st.st_mode));
  const std::string before = again ? it->seen.path : std::string();
  Remembered now;
  now.seenAt = memory.writeClock;
  if (!KnownMissing(name, &now)) now.ok = ResolveNow(name, &now.path, &now.st, &now.found);
  if (memory.count >= MaxRemembered) {
    // Wholesale, but the current directory's map stays where it is.
    for (auto& [dir, others] : memory.byDirectory) others.Clear();
    memory.unsettled.clear();
    memory.byLastPart.clear();
    memory.count = 0;
  }
  bool added = false;
  RememberedNames::Entry& slot = names.Insert(name, &added);
  slot.seen = std::move(now);
  if (added) ++memory.count;
  const Remembered& seen = slot.seen;
  const bool unsettled = !seen.found || S_ISDIR(seen.st.st_mode);
  const bool placed = again && !added && unsettled == wasUnsettled && seen.path == before;
  if (seen.ok && !placed) {
    if (unsettled) {
      memory.unsettled.emplace_back(memory.cwd, slot.name);
    } else {
      std::string_view last = seen.path;
      if (const std::size_t cut = last.find_last_of('/'); cut != std::string_view::npos)
        last.remove_prefix(cut + 1);
      std::string folded(last);
      for (char& c : folded) c = FoldAscii(c);
      memory.byLastPart[std::move(folded)].emplace_back(memory.cwd, slot.name);
    }
  }
  return seen;
}

bool Answer(const Remembered& seen, struct stat* st, bool* found) {
  if (st != nullptr && seen.found) *st = seen.st;
  if (found != nullptr) *found = seen.found;
  return seen.ok;
}

}  // namespace

bool Resolve(std::string_view name, std::string* out, struct stat* st, bool* found) {
  if (!Remembering() || !KnowCurrentDirectory()) return ResolveNow(name, out, st, found);
  const Remembered& seen = Remember(name);
  *out = seen.path;
  return Answer(seen, st, found);
}

namespace {

[[gnu::noinline]] bool StatusNow(std::string_view name, struct stat* st, bool* found) {
  std::string path;
  return ResolveNow(name, &path, st, found) && !path.empty();
}

}  // namespace

bool Status(std::string_view name, struct stat* st, bool* found) {
  if (!Remembering() || !KnowCurrentDirectory()) return StatusNow(name, st, found);
  const Remembered& seen = Remember(name);
  return Answer(seen, st, found) && !seen.path.empty();
}

bool Resolve(std::string_view name, std::string* out) {
  return Resolve(name, out, nullptr, nullptr);
}

// An unattended program keeps what it remembered from one run to the
// next; the current directory is told again, as the program may have moved.
RememberLookups::RememberLookups() {
  if (memory.depth++ == 0) {
    if (memory.unattended == 0) Forget();
    memory.cwdKnown = false;
    memory.here = nullptr;
    memory.cwdTextKnown = false;
    memory.driveKnown = false;
    memory.programStarted = false;
  }
}

RememberLookups::~RememberLookups() {
  if (--memory.depth == 0 && memory.unattended == 0) Forget();
}

Unattended::Unattended() { ++memory.unattended; }

Unattended::~Unattended() {
  if (--memory.unattended == 0 && memory.depth == 0) Forget();
}

void NoteNamesChanged() {
  if (Holding()) Forget();
}

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// With a journal in use, the lock is taken before the stat and held
// across the change, so that no sibling's change falls between the two
// times written down. A lock that cannot be had leaves a change the
// journal lacks, which could fall inside a sibling's: the journal is then
// given up for everyone.
CreateMark BeforeCreate(const std::string& path) {
  CreateMark mark;
  if (journal::Active() && !journal::Broken()) {
    mark.locked = journal::Lock();
    if (!mark.locked) journal::Break();
  }
  struct stat st;
  if (sys::Stat(DirectoryOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return mark;
  mark.known = true;
  mark.directory = IdentityOf(st);
  return mark;
}

CreateMark::CreateMark(CreateMark&& other) noexcept
    : known(other.known), directory(other.directory), locked(other.locked) {
  other.locked = false;
}

// Untold: the change failed or may have happened; the directory's
// readers read it again.
CreateMark::~CreateMark() {
  if (!locked) return;
  if (known) {
    journal::Record(journal::Change{static_cast<dev_t>(directory.device),
                                    static_cast<ino_t>(directory.inode), directory.modified,
                                    directory.modified, false, false, {}});
  } else {
    journal::Break();
  }
  journal::Unlock();
}

namespace {

void ForgetKey(const std::pair<DirKey, std::string>& key) {
  auto dir = memory.byDirectory.find(key.first);
  if (dir != memory.byDirectory.end() && dir->second.Erase(key.second)) --memory.count;
}

// Whether the answer remembered under key is a directory, which then
// stands: another directory as it was, the one whose status is `directory`
// with that status.
bool DirectoryStands(const std::pair<DirKey, std::string>& key, const struct stat& directory) {
  auto names = memory.byDirectory.find(key.first);
  if (names == memory.byDirectory.end()) return false;
  RememberedNames::Entry* entry = names->second.Find(key.second);
  if (entry == nullptr || !entry->seen.found || !S_ISDIR(entry->seen.st.st_mode)) return false;
  if (entry->seen.st.st_dev == directory.st_dev && entry->seen.st.st_ino == directory.st_ino)
    entry->seen.st = directory;
  return true;
}

// The program itself created or removed path, in the directory whose status
// after the change is *directory (nullptr when it could not be had): of
// what is remembered, only the answers it can change are forgotten. Those
// are every name found missing (path, or a name below it, may be one),
// every directory when the status of the one path lies in is not known,
// and every name found as a file whose last part is path's in any case (it
// may be path itself, or a spelling that path now comes before); other
// answers stand, the directory path lies in with its status after the
// change. A run that writes a report beside each of thousands of documents
// would otherwise look up every directory again after each of them.
void ForgetAnswersAbout(const std::string& path, const struct stat* directory) {
  if (!Holding()) return;
  std::vector<std::pair<DirKey, std::string>> standing;
  for (auto& key : memory.unsettled) {
    if (directory != nullptr && DirectoryStands(key, *directory))
      standing.push_back(std::move(key));
    else
      ForgetKey(key);
  }
  memory.unsettled.swap(standing);
  const std::size_t slash = path.find_last_of('/');
  std::string folded(slash == std::string::npos ? path : path.substr(slash + 1));
  for (char& c : folded) c = FoldAscii(c);
  auto files = memory.byLastPart.find(folded);
  if (files == memory.byLastPart.end()) return;
  for (const auto& key : files->second) ForgetKey(key);
  memory.byLastPart.erase(files);
}

// Tells the cached listing of path's directory that the program itself
// added (or removed) path's last component. A listing that was not the
// directory's content at the mark (another directory now, or a time other
// than the mark's) is left alone: the next look-up finds its time changed
// and reads it again, as before. A removal the listing cannot follow (the
// name is one of several spellings, of which only the first is kept) drops
// the listing instead.
// Writes the change down in the journal when the mark holds its lock, and
// lets go: as a change of name when the directory is still the one marked,
// else as some change of the marked one (a directory moved meanwhile).
void WriteDown(const CreateMark& mark, std::string_view name, bool added, const struct stat* after) {
  if (!mark.locked) return;
  mark.locked = false;
  if (!mark.known) {
    journal::Break();
  } else {
    const bool same = after != nullptr && IdentityOf(*after).SameFile(mark.directory);
    const bool named = same && !name.empty() && !IsDotName(name);
    journal::Record(journal::Change{
        static_cast<dev_t>(mark.directory.device), static_cast<ino_t>(mark.directory.inode),
        mark.directory.modified, same ? after->st_mtim : mark.directory.modified, named, added,
        named ? name : std::string_view()});
  }
  journal::Unlock();
}

void PatchListing(const std::string& path, const CreateMark& mark, bool added) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  const std::string directory = DirectoryOf(path);
  struct stat st;
  const bool seen = mark.known && sys::Stat(directory.c_str(), &st) == 0;
  WriteDown(mark, name, added, seen ? &st : nullptr);
  // What this process remembers is its own: forgotten once the siblings
  // waiting for the journal's lock have it.
  ForgetAnswersAbout(path, seen ? &st : nullptr);
  if (!seen || name.empty() || IsDotName(name)) return;
  const FileIdentity now = IdentityOf(st);
  if (!now.SameFile(mark.directory)) return;
  auto it = state.listings.find(DirKey{st.st_dev, st.st_ino});
  if (it == state.listings.end()) return;
  Listing& listing = it->second;
  if (!SameTime(listing.directory.modified, mark.directory.modified)) return;
  if (!ApplyChange(listing, name, added)) {
    state.listings.erase(it);
    return;
  }
  listing.directory = now;
  MarkPatched(listing);
}

}  // namespace

void NoteCreated(const std::string& path, const CreateMark& mark) {
  PatchListing(path, mark, true);
}

void NoteRemoved(const std::string& path, const CreateMark& mark) {
  PatchListing(path, mark, false);
}

void NoteFileWritten(dev_t device, ino_t inode) {
  if (!Holding()) return;
  memory.written[DirKey{device, inode}] = ++memory.writeClock;
  const auto [word, bit] = WrittenBit(device, inode);
  memory.writtenBits[word] |= bit;
  memory.anyWritten = true;
}

// Nobody answers the boxes of an unattended program, so no one can change
// files while one is up.
void NoteUserWait() {
  if (memory.unattended == 0) NoteNamesChanged();
}

void NoteProgramStarted() {
  if (!Holding()) return;
  Forget();
  if (memory.depth > 0) memory.programStarted = true;
}

int EnterDirectory(const std::string& path, const struct stat* st) {
  const bool directory = st != nullptr && S_ISDIR(st->st_mode);
  if (Remembering() && directory && memory.cwdKnown && memory.cwd.dev == st->st_dev &&
      memory.cwd.ino == st->st_ino)
    return 0;
  if (chdir(path.c_str()) != 0) return 1;
  memory.cwdTextKnown = false;
  memory.driveKnown = false;
  memory.cwdKnown = Remembering() && directory;
  memory.here = nullptr;
  if (memory.cwdKnown) {
    memory.cwd = DirKey{st->st_dev, st->st_ino};
    memory.here = &memory.byDirectory[memory.cwd];
  }
  return 0;
}

Stats& CacheStats() { return state.stats; }

void FlushCache() { state.listings.clear(); }

void ForgetDriveMap() { state.drives = DriveMap{}; }

}  // namespace win::names
