// OpenFile and the handle calls, DOS date and time words, attributes, and
// the current drive and directory.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/names.h"
#include "platform/sys.h"

namespace win {
namespace {

// Handles that OpenFile gave out and _lclose has not taken back, so that
// closing a stray number cannot close a descriptor someone else owns; with
// the file each one is open on, which a write tells the remembered look-ups.
struct OpenedFile {
  dev_t dev;
  ino_t ino;
};
// The one file whose writer holds bytes back (HoldWrites). The process it
// was held in is kept, so that a child forked meanwhile never writes its
// parent's bytes a second time at its exit.
struct HeldFile {
  HFILE file = HFILE_ERROR;
  void (*flush)() = nullptr;
  bool known = false;  // dev and ino name the file
  dev_t dev = 0;
  ino_t ino = 0;
  pid_t process = 0;
};
struct FilesState {
  std::unordered_map<int, OpenedFile> open;
  HeldFile held;
};
FilesState state;

constexpr UINT AccessMask = 0x0003;

// What OpenFile returns for the modes that leave nothing open.
constexpr HFILE DoneNoHandle = 1;

// The native path of a name, and whether it exists (with its status).
bool ResolveName(const char* name, std::string* path, struct stat* st, bool* found) {
  if (name == nullptr || *name == '\0') return false;
  return names::Resolve(name, path, st, found) && !path->empty();
}

// Opens without blocking on a FIFO, then gives the descriptor its normal
// blocking calls back; a directory is not a file to read. The flags to
// restore are known, so no F_GETFL is needed: F_SETFL ignores the access
// mode and the creation flags, and of the status flags it sets the open
// asked for none but O_NONBLOCK. On a regular file O_NONBLOCK changes no
// read or write (open(2)), so the call is spared there: a load of a
// document opens several files, and a set has thousands of documents.
int OpenPath(const std::string& path, int flags, struct stat* opened) {
  int fd = sys::Open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat& st = *opened;
  if (sys::Fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    sys::Close(fd);
    errno = EISDIR;
    return -1;
  }
  // Opened for reading and writing, a FIFO is its own reader: it takes
  // writes until its buffer is full and then waits for ever. Opened for
  // writing alone, it is refused at once when nobody reads it.
  if ((flags & O_ACCMODE) == O_RDWR && S_ISFIFO(st.st_mode)) {
    sys::Close(fd);
    return OpenPath(path, (flags & ~O_ACCMODE) | O_WRONLY, opened);
  }
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, flags);
  return fd;
}

// An existing file opened for reading or writing. The open itself tells
// whether the name exists as written, which is the resolution's first
// choice; only when it does not are the components looked up.
int OpenExisting(const char* name, int flags, struct stat* opened) {
  std::string path;
  if (!names::AsWritten(name, &path) || path.empty()) return -1;
  int fd = OpenPath(path, flags, opened);
  if (fd >= 0) return fd;
  std::string resolved;
  if (!names::Resolve(name, &resolved) || resolved.empty() || resolved == path) return -1;
  return OpenPath(resolved, flags, opened);
}

void Keep(int fd, const struct stat& opened) {
  state.open[fd] = OpenedFile{opened.st_dev, opened.st_ino};
}

// A file that is opened again shows what its writer holds back.
void FlushIfHeld(const struct stat& st) {
  if (state.held.flush != nullptr && state.held.known && state.held.dev == st.st_dev &&
      state.held.ino == st.st_ino)
    FlushHeldWrites();
}

void FlushAtExit() { FlushHeldWrites(); }

// The process id, asked of the system once per process: writes are held
// and flushed for every document of a set, and each asked it again. A
// forked child asks anew.
pid_t knownProcess = 0;
pid_t ThisProcess() {
  static const bool forgottenInChildren =
      pthread_atfork(nullptr, nullptr, [] { knownProcess = 0; }) == 0;
  if (knownProcess == 0 || !forgottenInChildren) knownProcess = getpid();
  return knownProcess;
}

bool InGroup(gid_t gid) {
  if (getegid() == gid) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = getgroups(n, groups.data());
  for (int i = 0; i < n; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// Decided from the mode bits of the class the caller belongs to, as the
// kernel would for an ordinary user; root's override of permissions is not
// a property of the file.
bool WritableByCaller(const struct stat& st) {
  if (geteuid() == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool ValidDosDateTime(WORD date, WORD time) {
  int year = 1980 + (date >> 9);
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  return (time >> 11) < 24 && ((time >> 5) & 0x3F) < 60 && (time & 0x1F) < 30;
}

}  // namespace

namespace {

HFILE OpenFileSeeing(const char* name, UINT mode, struct stat* seen) {
  if (name == nullptr || *name == '\0') return HFILE_ERROR;
  const UINT access = mode & AccessMask;
  const int append = (mode & OF_APPEND) != 0 ? O_APPEND : 0;
  if ((mode & (OF_DELETE | OF_CREATE | OF_EXIST)) == 0) {
    if (access == AccessMask) return HFILE_ERROR;
    const int flags =
        (access == OF_READWRITE ? O_RDWR : access == OF_WRITE ? O_WRONLY : O_RDONLY) | append;
    struct stat& opened = *seen;
    const int fd = OpenExisting(name, flags, &opened);
    if (fd < 0) return HFILE_ERROR;
    Keep(fd, opened);
    FlushIfHeld(opened);
    return fd;
  }

  struct stat st;
  bool found = false;
  if ((mode & (OF_DELETE | OF_CREATE)) == 0 && access != AccessMask) {
    // Existence only: nothing is opened, so a FIFO or a file without read
    // permission cannot hang or mislead the test.
    if (!names::Status(name, &st, &found)) return HFILE_ERROR;
    return found && !S_ISDIR(st.st_mode) ? DoneNoHandle : HFILE_ERROR;
  }
  std::string path;
  if (!ResolveName(name, &path, &st, &found)) return HFILE_ERROR;

  if (mode & OF_DELETE) {
    // Only an ordinary file is deleted: never a device, a FIFO or a socket
    // that happens to carry the name.
    struct stat named;
    if (sys::Lstat(path.c_str(), &named) != 0) return HFILE_ERROR;
    if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
      errno = EPERM;
      return HFILE_ERROR;
    }
    const names::CreateMark mark = names::BeforeCreate(path);
    if (sys::Unlink(path.c_str()) != 0) {
      names::NoteNamesChanged();
      return HFILE_ERROR;
    }
    names::NoteRemoved(path, mark);
    return DoneNoHandle;
  }

  if (access == AccessMask) return HFILE_ERROR;

  const int flags =
      (access == OF_READWRITE ? O_RDWR : O_WRONLY) | O_CREAT | (append != 0 ? O_APPEND : O_TRUNC);
  if (found) FlushIfHeld(st);
  // A new file is told to its directory's cached listing, which then
  // serves the next look-up there without a re-listing (a report created
  // beside each of many documents would otherwise cost a listing each).
  // An existing file is emptied in place: its directory does not change.
  const names::CreateMark mark = found ? names::CreateMark{} : names::BeforeCreate(path);
  struct stat& opened = *seen;
  int fd = OpenPath(path, flags, &opened);
  if (fd >= 0 && !found)
    names::NoteCreated(path, mark);
  else if (fd >= 0)
    names::NoteFileWritten(opened.st_dev, opened.st_ino);  // emptied: a new status
  else
    names::NoteNamesChanged();  // even a failed open may have created the file
  if (fd < 0) return HFILE_ERROR;
  if (mode & OF_EXIST) {
    sys::Close(fd);
    return DoneNoHandle;
  }
  Keep(fd, opened);
  return fd;
}

}  // namespace

HFILE OpenFile(const char* name, UINT mode) {
  struct stat seen;
  return OpenFileSeeing(name, mode, &seen);
}

HFILE OpenFile(const char* name, UINT mode, FileIdentity* opened) {
  struct stat seen;
  const HFILE file = OpenFileSeeing(name, mode, &seen);
  // Only a handle comes with a status: OF_EXIST and OF_DELETE give none.
  if (file != HFILE_ERROR && opened != nullptr && (mode & (OF_EXIST | OF_DELETE)) == 0)
    *opened = IdentityOf(seen);
  return file;
}

HFILE OpenToRewrite(const char* name, FileIdentity* opened, long long* kept) {
  *kept = 0;
  std::string path;
  struct stat st;
  bool found = false;
  if (ResolveName(name, &path, &st, &found) && found && S_ISREG(st.st_mode) && st.st_size > 0) {
    FlushIfHeld(st);
    struct stat seen;
    // Without read permission, or gone meanwhile, it is created or
    // emptied as always; what the open found decides, not the look-up.
    const int fd = OpenPath(path, O_RDWR, &seen);
    if (fd >= 0 && S_ISREG(seen.st_mode)) {
      Keep(fd, seen);
      if (opened != nullptr) *opened = IdentityOf(seen);
      *kept = static_cast<long long>(seen.st_size);
      return fd;
    }
    if (fd >= 0) sys::Close(fd);
  }
  return OpenFile(name, OF_CREATE | OF_WRITE, opened);
}

long ReadAt(HFILE file, void* buffer, DWORD count, long long offset) {
  if (count == 0) return 0;
  return sys::ReadFullyAt(file, buffer, count, static_cast<off_t>(offset));
}

namespace {

// A change of an open file's status, told to the remembered look-ups (a
// descriptor of unknown file: every look-up may be out of date).
void NoteChanged(HFILE file) {
  auto it = state.open.find(file);
  if (it == state.open.end())
    names::NoteNamesChanged();
  else
    names::NoteFileWritten(it->second.dev, it->second.ino);
}

}  // namespace

int CutFile(HFILE file, long long length) {
  const int cut = sys::Ftruncate(file, static_cast<off_t>(length));
  NoteChanged(file);
  return cut == 0 ? 0 : HFILE_ERROR;
}

int TouchFile(HFILE file) {
  const int touched = sys::Futimens(file, nullptr);
  NoteChanged(file);
  return touched == 0 ? 0 : HFILE_ERROR;
}

long _lread(HFILE file, void* buffer, DWORD count) {
  if (count == 0) return 0;
  return sys::ReadFully(file, buffer, count);
}

long _lwrite(HFILE file, const void* buffer, DWORD count) {
  if (count == 0) return 0;
  const long moved = sys::WriteFully(file, buffer, count);
  NoteChanged(file);
  return moved;
}

long _llseek(HFILE file, long offset, int origin) {
  int whence;
  switch (origin) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return -1;
  }
  off_t at = sys::Lseek(file, static_cast<off_t>(offset), whence);
  return at < 0 ? -1 : static_cast<long>(at);
}

HFILE _lclose(HFILE file) {
  auto it = state.open.find(file);
  if (it == state.open.end()) return HFILE_ERROR;
  if (state.held.flush != nullptr && state.held.file == file) {
    FlushHeldWrites();
    it = state.open.find(file);
    if (it == state.open.end()) return HFILE_ERROR;
  }
  state.open.erase(it);
  // Linux releases the descriptor even when close reports an error.
  return sys::Close(file) == 0 ? 0 : HFILE_ERROR;
}

void HoldWrites(HFILE file, void (*flush)()) {
  static const bool flushedAtExit = std::atexit(FlushAtExit) == 0;
  (void)flushedAtExit;
  state.held = HeldFile{};
  if (flush == nullptr) return;
  state.held.file = file;
  state.held.flush = flush;
  state.held.process = ThisProcess();
  auto it = state.open.find(file);
  if (it != state.open.end()) {
    state.held.known = true;
    state.held.dev = it->second.dev;
    state.held.ino = it->second.ino;
  }
}

void ReleaseHeldWrites(HFILE file) {
  if (state.held.file == file) state.held = HeldFile{};
}

// A child forked while bytes were held has its parent's copy of them:
// they are its parent's to write.
void FlushHeldWrites() {
  void (*flush)() = state.held.flush;
  // Called before every box and file dialog: asked only when bytes are held.
  const bool ours = flush != nullptr && state.held.process == ThisProcess();
  state.held = HeldFile{};
  if (ours) flush();
}

long FileLength(HFILE file) {
  struct stat st;
  if (sys::Fstat(file, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return SameFile(other) && regular == other.regular && size == other.size &&
         names::SameTime(modified, other.modified) && names::SameTime(changed, other.changed);
}

bool FileIdentity::MayRepeat(const timespec& seenAt) const {
  return names::StampMayRepeat(changed, seenAt);
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.regular = S_ISREG(st.st_mode);
  identity.size = st.st_size;
  identity.modified = st.st_mtim;
  identity.changed = st.st_ctim;
  return identity;
}

int GetFileIdentity(HFILE file, FileIdentity* identity) {
  struct stat st;
  if (identity == nullptr || sys::Fstat(file, &st) != 0) return 0;
  *identity = IdentityOf(st);
  return 1;
}

int DeleteFileIfSame(const char* name, const FileIdentity& identity) {
  std::string path;
  struct stat st;
  bool found = false;
  if (!identity.regular || !ResolveName(name, &path, &st, &found) || !found) return 0;
  // Looked at just before the unlink, and without following a link: what
  // goes is the file that was written, never what a name now points to.
  if (sys::Lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !IdentityOf(st).SameFile(identity))
    return 0;
  const names::CreateMark mark = names::BeforeCreate(path);
  if (sys::Unlink(path.c_str()) != 0) {
    names::NoteNamesChanged();
    return 0;
  }
  names::NoteRemoved(path, mark);
  return 1;
}

void ToDosDateTime(long long unixTime, WORD* date, WORD* time) {
  time_t t = static_cast<time_t>(unixTime);
  struct tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    // Before 1980 DOS has no words: the earliest stamp stands for it.
    *date = (1 << 5) | 1;
    *time = 0;
    return;
  }
  if (tm.tm_year > 80 + 127) {
    *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = static_cast<WORD>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

long long FromDosDateTime(WORD date, WORD time) {
  struct tm tm{};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<long long>(mktime(&tm));
}

int GetFileDateTime(HFILE file, WORD* date, WORD* time) {
  struct stat st;
  if (date == nullptr || time == nullptr || sys::Fstat(file, &st) != 0) return 0;
  ToDosDateTime(static_cast<long long>(st.st_mtim.tv_sec), date, time);
  return 1;
}

int SetDescriptorDateTime(int fd, WORD date, WORD time) {
  if (!ValidDosDateTime(date, time)) return 0;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time is not part of the stamp
  times[1].tv_sec = static_cast<time_t>(FromDosDateTime(date, time));
  times[1].tv_nsec = 0;
  return sys::Futimens(fd, times) == 0 ? 1 : 0;
}

int SetFileDateTime(HFILE file, WORD date, WORD time) {
  if (!ValidDosDateTime(date, time)) return 0;
  const int set = SetDescriptorDateTime(file, date, time);
  NoteChanged(file);  // only the status of the file re-timed changes
  return set;
}

UINT GetFileAttributes(const char* name) {
  struct stat st;
  bool found = false;
  if (name == nullptr || !names::Status(name, &st, &found) || !found)
    return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return WritableByCaller(st) ? 0u : static_cast<UINT>(FILE_ATTRIBUTE_READONLY);
}

int GetCurrentDrive() { return names::CurrentDrive(); }

int SetCurrentDrive(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return 1;
  const std::string* mapped = names::DriveDirectory('A' + driveNumber - 1);
  if (mapped == nullptr) return 1;
  // The mapped directory is a native path, used exactly as WIN.INI gives it.
  const std::string dir = *mapped;
  std::string path;
  struct stat st;
  bool found = false;
  const bool same = names::Resolve(dir, &path, &st, &found) && found && path == dir;
  return names::EnterDirectory(dir, same ? &st : nullptr);
}

int ChangeDirectory(const char* dir) {
  std::string path;
  struct stat st;
  bool found = false;
  if (dir == nullptr || *dir == '\0' || !names::Resolve(dir, &path, &st, &found) || path.empty())
    return 1;
  return names::EnterDirectory(path, found ? &st : nullptr);
}

std::string CurrentDirectory() { return names::CurrentDirectory(); }

std::string ResolvePath(const char* name) {
  std::string path;
  if (name == nullptr || !names::Resolve(name, &path)) return std::string();
  return path;
}

std::string FullPath(const char* name) {
  if (name == nullptr || *name == '\0') return CurrentDirectory();
  std::string_view text(name);
  // A name with a drive letter is already full in DOS terms.
  if (names::DriveLetter(text) != 0) return std::string(text);
  std::vector<std::string_view> parts;
  std::string cwd;
  if (!names::IsAnchored(text)) {
    cwd = CurrentDirectory();
    std::string_view c(cwd);
    for (std::size_t i = 0; i < c.size();) {
      while (i < c.size() && c[i] == '/') ++i;
      std::size_t s = i;
      while (i < c.size() && c[i] != '/') ++i;
      if (i > s) parts.push_back(c.substr(s, i - s));
    }
  }
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && (text[i] == '/' || text[i] == '\\')) ++i;
    std::size_t s = i;
    while (i < text.size() && text[i] != '/' && text[i] != '\\') ++i;
    std::string_view part = text.substr(s, i - s);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (std::string_view part : parts) {
    full.push_back('/');
    full.append(part);
  }
  return full.empty() ? std::string("/") : full;
}

void FlushNameCache() { names::FlushCache(); }

void ReloadDriveMap() { names::ForgetDriveMap(); }

}  // namespace win
