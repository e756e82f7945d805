// Replacing a file whole: the new contents go to a new file beside the old
// one, which is then renamed over it, so that a kill or a full disk leaves
// the old bytes or the new ones and never a mix. The new file gets the old
// one's mode (and owner, where the caller may give it away).
#pragma once
#include <sys/types.h>

#include <string>

namespace win {

struct ReplaceOptions {
  // Replace the file a symbolic link names, keeping the link (a user's
  // linked settings file); otherwise a link at the name is refused.
  bool followLink = false;
  // Flush the new file and the directory to the disk: for what the user
  // owns, not for caches that every reader checks.
  bool flush = false;
};

struct Replacement {
  int fd = -1;         // the new file, open for writing
  std::string temp;    // its name, in the target's directory
  std::string target;  // the name it is renamed to (a link's file, when followed)
  mode_t mode = 0;     // the old file's permission bits, or 0 for a new file
  bool existed = false;
  bool flush = false;
};

// Creates the new file beside `target`, exclusively and not through a link.
// Returns 1, or 0 with errno set and nothing created: the name is not a
// regular file (EINVAL), is a link that may not be followed (ELOOP), the
// file may not be written by the caller (EACCES, as opening it would say),
// or the directory takes no new file.
int BeginReplace(const std::string& target, const ReplaceOptions& options, Replacement* r);

// Gives the new file the old one's mode, flushes it when asked, closes it
// and renames it over the target. Returns 1, or 0 with errno set, the target
// as it was and the new file gone.
int CommitReplace(Replacement* r);

// Closes and removes the new file; the target stays as it was.
void AbandonReplace(Replacement* r);

// The whole of `bytes` as the new contents of `target`: 1, or 0 with errno
// set and the target untouched.
int ReplaceFileWith(const std::string& target, const ReplaceOptions& options, const void* bytes,
                    size_t size);

}  // namespace win
