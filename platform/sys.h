// The one place through which the programs reach the operating system for
// every call that touches a file. Tests replace members of ops() to observe
// the pieces a caller moves, or arm a fault so that the Nth call of a kind
// fails (a full disk, EINTR, a rename refused) and look at what the caller
// leaves behind; Reset() puts the real calls back and disarms every fault.
#pragma once
#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

namespace win::sys {

struct Ops {
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  int (*rename)(const char* from, const char* to);
  int (*fsync)(int fd);
  ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*unlink)(const char* path);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*inotify_init1)(int flags);
  int (*inotify_add_watch)(int fd, const char* path, uint32_t mask);
  DIR* (*fdopendir)(int fd);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  int (*dup)(int fd);
  int (*dup2)(int fd, int target);
  void* (*mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
  int (*munmap)(void* addr, size_t length);
};

Ops& ops();
void Reset();

// The kinds of call a fault can be armed for. Read covers read, pread and
// mapping a file to read its bytes;
// Open covers opening a directory to list it, Dup and Dup2; Readdir is each
// entry read.
enum class Call : int {
  Open,
  Close,
  Read,
  Write,
  Lseek,
  Fstat,
  Stat,
  Lstat,
  Rename,
  Unlink,
  Futimens,
  Ftruncate,
  Fsync,
  Fchmod,
  Mkdir,
  Readdir,
  Rmdir,
  Watch,  // inotify_init1 and inotify_add_watch
  Kinds
};

// Arms a fault: the nth call of `call` from now on (1 for the next one)
// fails with `error`; with `sticky`, every call after it fails too, as a
// full disk stays full. One fault per kind; arming again replaces it.
void FailNth(Call call, long nth, int error, bool sticky = false);
// Calls of `call` made since the last Reset().
long CallCount(Call call);
// Whether an armed fault has fired since the last Reset().
bool FaultFired();

// The calls. Each returns what the system call returns, errno set on failure.
int Open(const char* path, int flags, mode_t mode = 0);
int Close(int fd);
// A second descriptor on the file open on fd, sharing its offset: for a
// stream that must be closed while the caller keeps fd (to flush and rename
// the file it names).
int Dup(int fd);
// Makes `target` a descriptor on the file open on fd (closing what it was
// before), without close-on-exec: for pointing a program's standard streams
// elsewhere while it runs.
int Dup2(int fd, int target);
ssize_t Read(int fd, void* buf, size_t count);
ssize_t Pread(int fd, void* buf, size_t count, off_t offset);
// A mapping of fd's bytes, as mmap: MAP_FAILED with errno on failure.
// Munmap gives a mapping back, a file's or an anonymous one.
void* Mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int Munmap(void* addr, size_t length);
ssize_t Write(int fd, const void* buf, size_t count);
off_t Lseek(int fd, off_t offset, int whence);
int Fstat(int fd, struct stat* st);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Futimens(int fd, const struct timespec times[2]);
int Ftruncate(int fd, off_t length);
int Fsync(int fd);
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);
int Mkdir(const char* path, mode_t mode);
// Removes an empty directory.
int Rmdir(const char* path);
// Change notification (inotify): an instance, and a watch of path on it.
// Events are read from the instance with Read.
int InotifyInit(int flags);
int InotifyAddWatch(int fd, const char* path, uint32_t mask);
// A listing of the directory open on fd, which it then owns; nullptr with
// fd still the caller's on failure.
DIR* OpenDirectory(int fd);
// The next entry, or nullptr at the end (errno 0) or on an error.
struct dirent* ReadDirectory(DIR* dir);
int CloseDirectory(DIR* dir);

// Moves count bytes through Read / Write, retrying EINTR and partial
// transfers. Returns the bytes moved: count, fewer when the file ends
// (read) or the system refuses the rest (errno tells why), or -1 when an
// error came before any byte moved.
long ReadFully(int fd, void* buf, size_t count);
long WriteFully(int fd, const void* buf, size_t count);
// ReadFully from offset on through Pread, the file position untouched.
long ReadFullyAt(int fd, void* buf, size_t count, off_t offset);

// A C stream on fd whose reads, writes, seeks and close go through the calls
// above, for programs that do their I/O with stdio. mode is fopen's ("r",
// "w", "rb" ...). The stream owns fd; nullptr (fd still the caller's) when
// no stream could be made.
std::FILE* Stream(int fd, const char* mode);

}  // namespace win::sys
