#include "verifier/frameindex/index_directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"

namespace frameindex {

namespace {

std::string indexDirectory;

// Strips trailing separators but keeps a lone root.
std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// 0 when path is a directory now (made by this call or already there).
// Below the chosen directory a link is not taken for one.
int MakeOneDirectory(const std::string& path, bool belowChosen) {
  struct stat st;
  // The chosen directory's own ancestors mostly exist and may lie where
  // nothing can be made: no mkdir is tried on them then.
  if (!belowChosen && win::sys::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  const win::names::CreateMark mark = win::names::BeforeCreate(path);
  if (win::sys::Mkdir(path.c_str(), 0777) == 0) {
    win::names::NoteCreated(path, mark);
    return 0;
  }
  const int error = errno != 0 ? errno : EIO;
  if (error != EEXIST) return error;
  const int got =
      belowChosen ? win::sys::Lstat(path.c_str(), &st) : win::sys::Stat(path.c_str(), &st);
  if (got != 0) return errno != 0 ? errno : EIO;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

void SetIndexDirectory(const std::string& dir) {
  indexDirectory = dir.empty() ? std::string() : WithoutTrailingSeparator(dir);
}

const std::string& IndexDirectory() { return indexDirectory; }

std::string PlaceUnder(const std::string& dir, const char* name) {
  std::string native = win::ResolvePath(name);
  if (native.empty()) return std::string();
  if (native[0] != '/') native = win::FullPath(native.c_str());
  return (dir == "/" ? std::string() : dir) + native;
}

int MakeDirectoriesFor(const std::string& dir, const std::string& path, std::string* failed) {
  const std::size_t last = path.find_last_of('/');
  if (last == std::string::npos || last == 0) return 0;
  const std::size_t chosenEnd = dir.size();
  // Every prefix that ends before a separator, from the first component on.
  for (std::size_t cut = path.find('/', 1); cut != std::string::npos && cut <= last;
       cut = path.find('/', cut + 1)) {
    const std::string prefix = path.substr(0, cut);
    const int error = MakeOneDirectory(prefix, cut > chosenEnd);
    if (error != 0) {
      if (failed != nullptr) *failed = prefix;
      return error;
    }
  }
  return 0;
}

}  // namespace frameindex
