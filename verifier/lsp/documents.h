// The documents the editor holds open, their names as file URIs and as
// native paths, and the text of any document: the editor's buffer when it
// is open, otherwise the file.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lsp {

// "file:///a%20b/c.ide" to "/a b/c.ide"; empty for a URI of another scheme.
std::string PathFromUri(const std::string& uri);
// The other way; bytes other than letters, digits and "-._~/" are escaped.
std::string UriFromPath(const std::string& path);

struct OpenDocument {
  std::string uri;
  std::string path;  // native, absolute
  std::string text;
  long long version = 0;
  // The buffer holds changes the file does not: only then does a load take
  // the buffer instead of the file (and build its index in memory).
  bool dirty = false;
  std::uint64_t changeCount = 0;  // raised at every change, for the loads' cache
  // The other documents the last check loaded: a change to one of them
  // may change this one's verdicts.
  std::vector<std::string> others;
};

class Documents {
 public:
  OpenDocument* Open(const std::string& uri, std::string text, long long version);
  void Close(const std::string& uri);
  OpenDocument* Find(const std::string& uri);
  // The open document of a native path (compared as the file system names
  // it, and ignoring ASCII case, as the verifier's names are), or nullptr.
  OpenDocument* FindPath(const std::string& path);
  std::map<std::string, OpenDocument>& All() { return open_; }

  // The text of a document: its buffer when open, otherwise the file's
  // bytes. False when the file cannot be read.
  bool Text(const std::string& path, std::string* text);

 private:
  std::map<std::string, OpenDocument> open_;  // by URI
};

// A regular file's bytes through the system-call seam, at most limit of
// them from its start. False when it cannot be opened or read (a name that
// is no regular file, a FIFO above all, is never waited on).
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::size_t limit = static_cast<std::size_t>(-1));

bool SamePath(const std::string& a, const std::string& b);

}  // namespace lsp
