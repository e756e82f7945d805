// DOS names on a Linux file system: drive letters through WIN.INI's
// [Drives] section, either separator, and components matched ignoring
// ASCII case against cached directory listings.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace win::names {

// 'A'..'Z' when the name starts with a drive letter and a colon, else 0.
int DriveLetter(std::string_view name);

// Whether the name stands on its own, so that no directory may be put in
// front of it: it starts with a separator (either one) or with a drive
// letter and a colon ("C:name" too, whose meaning the drive decides). A
// name such as "1:x" is a native relative name, as Resolve reads it.
bool IsAnchored(std::string_view name);

// The directory drive letter 'A'..'Z' stands for, or nullptr when WIN.INI
// maps no directory to it. The pointer lives until the next call.
const std::string* DriveDirectory(int letter);

// The native path for a DOS name or native path. false (and *out empty)
// when the name starts with a drive letter that is not mapped.
//
// Each component that exists is taken as it is spelled on disk: an exact
// match first, otherwise the entry whose name matches ignoring ASCII case
// (the first in byte order when several do). From the first component that
// does not exist on, the rest is kept as given, so a new file is created
// with the name the caller wrote. Repeated separators collapse into one.
bool Resolve(std::string_view name, std::string* out);

// Resolve, and whether the path it gives exists: *found, with the path's
// status in *st (followed through links) when it does. A name that exists
// as written costs one stat. Otherwise the components are looked up in
// turn, about one stat each, a listing being read only when its
// directory changed since it was cached.
bool Resolve(std::string_view name, std::string* out, struct stat* st, bool* found);

// Resolve for a caller that needs only the status, without the path:
// false also when Resolve would give no path (an empty name).
bool Status(std::string_view name, struct stat* st, bool* found);

// The native path for the name with every component as written: the drive
// mapped, separators made '/', repeated ones collapsed, no look-up at all.
// Resolve gives the same path whenever that one exists, so a caller whose
// next step would fail on a missing path anyway (an open) may try it
// first. false (and *out empty) when the drive letter is not mapped.
bool AsWritten(std::string_view name, std::string* out);

// The current directory, or empty when it cannot be told.
std::string CurrentDirectory();

// The mapped drive whose directory holds the current directory (the most
// specific one when mappings nest), or 0.
int CurrentDrive();

// Whether a change made after the moment seenAt could still leave a
// file's or a directory's time at stamp, because it would fall into the
// same timestamp step. While it could, what was read at seenAt is not known
// to be all that the time stands for, and a cache must not trust it. The
// one staleness rule of every cache the platform and its callers keep.
bool StampMayRepeat(const timespec& stamp, const timespec& seenAt);

// Whether two times are the same to the nanosecond.
bool SameTime(const timespec& a, const timespec& b);

// RememberLookups: while one is open (they nest), the file system is taken
// to change only through this program. What Resolve found for a name from
// the current directory is remembered and given again without a call, and
// a change into the directory that is current already costs nothing. A
// verification run holds one, so that a picture or a document it names
// thousands of times is looked up once.
//
// What the program itself does is seen: its own create or delete of a
// file forgets the answers that it can change (every name found missing,
// every directory, every file of that name in any case), a write or a
// re-timing through a handle asks again for the status of that file, any
// other change forgets everything remembered, and so does a wait for the
// user (a message box), since the user may have changed files meanwhile.
// Once a program has been started nothing more is remembered until the
// last RememberLookups ends: it may change anything at any time.
class RememberLookups {
 public:
  RememberLookups();
  ~RememberLookups();
  RememberLookups(const RememberLookups&) = delete;
  RememberLookups& operator=(const RememberLookups&) = delete;
};

// Unattended: while one is open (they nest), nobody answers the program's
// boxes or works its dialog, as in a batch command. What the runs
// (RememberLookups) remember is then kept from one run to the next, still
// following the program's own changes and forgotten when a program is
// started, and a box is no wait for the user. Everything is forgotten
// when the last one ends.
class Unattended {
 public:
  Unattended();
  ~Unattended();
  Unattended(const Unattended&) = delete;
  Unattended& operator=(const Unattended&) = delete;
};

// What the platform tells the remembered. Each costs nothing outside a remembered.
void NoteNamesChanged();
void NoteFileWritten(dev_t device, ino_t inode);
void NoteUserWait();
void NoteProgramStarted();

// The program's own create of a file, told to the cached listing of its
// directory so that the next look-up there costs no re-listing (a
// directory of many entries that gains a file a moment would otherwise be
// listed again for each one). BeforeCreate takes the directory's status
// with one stat just before the file is created (or renamed into place);
// NoteCreated, after it, adds the name to the listing when the listing was
// the directory's whole content at the mark, and lets it stand on the
// directory's new time (one stat). Someone else's create between the two,
// or in the same timestamp step after, leaves no trace in that time, so a
// listing that was patched is trusted for at most PatchedListingTrustNs
// after its first patch and then read again. NoteCreated also tells the
// remembered look-ups, which forget what the new name can change.
//
// While a journal shared with forked processes is in use (platform/
// shared_journal.h), BeforeCreate also takes its lock, and NoteCreated or
// NoteRemoved writes the change down with the directory's times before and
// after it and lets go; a mark that ends untold (the change failed, or its
// outcome is unknown) writes down that the directory changed in some way.
// The siblings' listings then follow the change without a re-listing, and
// anything else that changed the directory still makes them read it again.
struct CreateMark {
  bool known = false;
  FileIdentity directory;  // while known
  mutable bool locked = false;  // the journal's lock is held for the change

  CreateMark() = default;
  CreateMark(CreateMark&& other) noexcept;
  CreateMark(const CreateMark&) = delete;
  CreateMark& operator=(const CreateMark&) = delete;
  CreateMark& operator=(CreateMark&&) = delete;
  ~CreateMark();
};
constexpr long long PatchedListingTrustNs = 1000000000LL;
CreateMark BeforeCreate(const std::string& path);
void NoteCreated(const std::string& path, const CreateMark& mark);
// The same for a file the program removes: BeforeCreate marks the
// directory just before the unlink, NoteRemoved takes the name out of the
// listing after it.
void NoteRemoved(const std::string& path, const CreateMark& mark);

// The directory path names, made current; st is its status as Resolve
// gave it, or nullptr when unknown. While look-ups are remembered a path to the directory
// that is current already changes nothing. Returns 0 on success.
int EnterDirectory(const std::string& path, const struct stat* st);

// Counters for tests: how often a directory was listed.
struct Stats {
  unsigned long listings = 0;
  unsigned long resolutions = 0;  // look-ups that reached the file system
};
Stats& CacheStats();

void FlushCache();
void ForgetDriveMap();

}  // namespace win::names
