// Files as the DOS programs see them: OpenFile and its modes, handle I/O,
// DOS date and time words, attributes, drives and directories, and the
// case-insensitive name resolution that a DOS file system implies.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "types.h"

namespace win {

// OpenFile modes. OF_CREATE may be combined with OF_WRITE or OF_READWRITE;
// alone it opens for writing. OF_EXIST opens and closes again, returning a
// non-negative value on success. OF_DELETE removes the file.
enum : UINT {
  OF_READ = 0x0000,
  OF_WRITE = 0x0001,
  OF_READWRITE = 0x0002,
  OF_DELETE = 0x0200,
  OF_CREATE = 0x1000,
  OF_EXIST = 0x4000,
  // Ours, not DOS's: every write goes to the end of the file at once, so
  // that two programs appending to one file never overwrite each other.
  // With OF_CREATE an existing file is kept, not emptied.
  OF_APPEND = 0x10000,
};

// _llseek origins.
enum : int { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

// Attribute bits of GetFileAttributes.
enum : UINT {
  FILE_ATTRIBUTE_READONLY = 0x01,
  FILE_ATTRIBUTE_HIDDEN = 0x02,
  FILE_ATTRIBUTE_SYSTEM = 0x04,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
};
constexpr UINT INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Returns a handle, or HFILE_ERROR with errno telling why. The name is a
// DOS name (drive letter, either separator, any case) or a native path.
// A FIFO opened for writing without a reader is refused (ENXIO) rather
// than waited for, and for writing a FIFO or a device is never opened for
// reading too (a write would otherwise wait on a reader that is itself).
// A directory is never opened as a file. OF_EXIST only looks (nothing is
// opened, so a FIFO cannot block it) and, like OF_DELETE, returns 1 on
// success, which is no handle. Handles are not inherited by programs that
// WinExec starts.
HFILE OpenFile(const char* name, UINT mode);
struct FileIdentity;
// OpenFile, and for a handle it gives, *opened is the identity of the file
// as GetFileIdentity would tell it right after: the status the open itself
// took, which a caller asking at once would otherwise ask again.
HFILE OpenFile(const char* name, UINT mode, FileIdentity* opened);

// Opens `name` to be written anew from its start, for a writer that
// would rather not empty a file whose new bytes may well be its old ones
// (a report verified again). An existing ordinary file with bytes in it
// is opened for reading and writing and keeps them: *kept is their
// number, which the writer treats as already gone (it reads them back
// with ReadAt, and cuts the file with CutFile or re-times it with
// TouchFile before anyone may look). Anything else is opened as
// OpenFile(name, OF_CREATE | OF_WRITE) opens it, with *kept 0.
HFILE OpenToRewrite(const char* name, FileIdentity* opened, long long* kept);
// count bytes at offset, the file position untouched: as _lread.
long ReadAt(HFILE file, void* buffer, DWORD count, long long offset);
// The file cut (or lengthened) to length bytes: 0, or HFILE_ERROR.
int CutFile(HFILE file, long long length);
// The file's modification and change times set to now: 0, or HFILE_ERROR.
int TouchFile(HFILE file);

// Each returns the number of bytes moved, or -1 (as UINT: 0xFFFFFFFF) on error.
// A count is moved whole unless the file ends or the system refuses.
long _lread(HFILE file, void* buffer, DWORD count);
long _lwrite(HFILE file, const void* buffer, DWORD count);
// Returns the new position, or -1.
long _llseek(HFILE file, long offset, int origin);
// Returns 0, or HFILE_ERROR for a handle that is not open.
HFILE _lclose(HFILE file);

// Bytes that a writer holds back for a file it has open, to write them in
// fewer and larger pieces. One file at a time is held. While it is, its
// flush is called before anyone could see the file's content: before every
// message box, file dialog and dialog, when the file is closed with
// _lclose, when OpenFile opens the same file again (before a create
// truncates it), and when the program exits. flush writes what is held
// and says so with ReleaseHeldWrites; it is called with the file already
// released, so whatever it does cannot call it again.
void HoldWrites(HFILE file, void (*flush)());
// Nothing is held for file any longer (a file not held: nothing changes).
void ReleaseHeldWrites(HFILE file);
// Calls the held file's flush, if one is held.
void FlushHeldWrites();

// Size of an open file in bytes, or -1.
long FileLength(HFILE file);

// Which file a handle or a name is on, and in what state, so that a name
// can later be checked to still be that file and a cache can tell that
// what it read still describes it. Every write, truncation, touch or
// change of mode moves the change time, which no call can set back: the
// change time alone tells whether a later change could go unseen.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool regular = false;  // an ordinary file (not a device, FIFO or socket)
  long long size = 0;
  timespec modified{};
  timespec changed{};

  // The same file, whatever state either was seen in.
  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  // The same file, seen in the same state.
  bool operator==(const FileIdentity& other) const;
  // Whether a change made after seenAt could still leave the file looking
  // as it was seen (names::StampMayRepeat on the change time): while it
  // could, what was read is not known to be the file's whole content, and
  // a cache must not keep it.
  bool MayRepeat(const timespec& seenAt) const;
};
FileIdentity IdentityOf(const struct stat& st);
// 1 with *identity filled in, or 0.
int GetFileIdentity(HFILE file, FileIdentity* identity);

// Deletes the regular file that `name` resolves to, but only while that
// name is the very file `identity` describes (not a link to it, not a
// file put there since). Returns 1 when deleted; 0 leaves everything as it
// was.
int DeleteFileIfSame(const char* name, const FileIdentity& identity);

// DOS date and time words of an open file: 1 on success, 0 on failure.
// Setting needs no write access to the handle; words that name no moment
// (month 13, 30 February, hour 24) are refused and change nothing.
int GetFileDateTime(HFILE file, WORD* date, WORD* time);
int SetFileDateTime(HFILE file, WORD date, WORD time);
// The same for a descriptor OpenFile did not give (a file being made that
// no name shows yet): nothing remembered of any name is told.
int SetDescriptorDateTime(int fd, WORD date, WORD time);

// Conversion between a time_t and DOS words in local time (two-second steps;
// an odd second steps down). Times before 1980 give 1980-01-01 00:00:00,
// times after 2107 the last stamp DOS has.
void ToDosDateTime(long long unixTime, WORD* date, WORD* time);
long long FromDosDateTime(WORD date, WORD time);

// Attributes by name, or INVALID_FILE_ATTRIBUTES when the file is not there.
// Read-only means the user may not write the file; there is no system bit.
// Read-only is told from the mode bits of the class the caller belongs to
// (owner, group or other), so it holds for root too. A directory gives
// FILE_ATTRIBUTE_DIRECTORY alone, an ordinary writable file 0.
UINT GetFileAttributes(const char* name);

// Current drive as a letter 'A'..'Z', or 0 when the current directory lies
// under no mapped drive.
int GetCurrentDrive();
// Makes drive 1 (A) .. 26 (Z) current: its mapped directory becomes the
// current directory. Returns 0 on success, non-zero on failure (DOS style).
// Note that a name without a drive is native: after SetCurrentDrive(3),
// "/docs" is still the native /docs, and "C:/docs" is C's.
int SetCurrentDrive(int driveNumber);
// Changes the current directory (a DOS name or a native path).
// Returns 0 on success, non-zero on failure.
int ChangeDirectory(const char* dir);
// The current directory as a native path.
std::string CurrentDirectory();

// The native path a DOS name stands for. Each existing component is matched
// ignoring ASCII case (an exact match first); components that do not exist
// are kept as given. An unmapped drive letter gives an empty result.
std::string ResolvePath(const char* name);

// A full name for a name relative to the current directory (native, no
// resolution of case). "." and ".." are folded away by the text, and
// either separator becomes '/'. A name with a drive letter is full
// already and comes back as it is. Whether a name needs this at all is
// names::IsAnchored.
std::string FullPath(const char* name);

// Forget cached directory listings (tests that change files behind the
// cache's back within the same second).
void FlushNameCache();

// Forget the [Drives] mapping so that the next use reads WIN.INI again.
void ReloadDriveMap();

}  // namespace win
