// Keeping index files in a directory of their own instead of beside the
// documents, so that documents on a read-only disk can still be loaded.
#pragma once
#include <string>

namespace frameindex {

// Every later load derives its index file's name under dir: dir, then the
// document's native absolute path as it resolves on disk (drive letters
// mapped), with the extension replaced. dir must be full; a trailing
// separator is dropped. An empty dir puts index files beside the documents
// again (the default).
void SetIndexDirectory(const std::string& dir);
const std::string& IndexDirectory();

// dir followed by the native absolute path that name resolves to from the
// current directory. Empty when name starts with a drive letter that is not
// mapped. dir must be full and not end in a separator.
std::string PlaceUnder(const std::string& dir, const char* name);

// Makes the directories from dir down to the one that holds path (path lies
// under dir), those that are missing with mode 0777 less the umask. Below
// dir an existing name must be a directory and not a symbolic link, so
// nothing is ever created through a link planted in the tree. Returns 0,
// or the errno of the step that failed with *failed naming its directory;
// what was made before the failure stays.
int MakeDirectoriesFor(const std::string& dir, const std::string& path, std::string* failed);

}  // namespace frameindex
