#include "verifier/lsp/documents.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/sys.h"

namespace lsp {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string PathFromUri(const std::string& uri) {
  constexpr const char* kScheme = "file://";
  if (uri.compare(0, 7, kScheme) != 0) return std::string();
  std::string rest = uri.substr(7);
  // "file://host/path": only the local host is ours.
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::string();
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::string();
  rest.erase(0, slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

std::string UriFromPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}

bool SamePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

OpenDocument* Documents::Open(const std::string& uri, std::string text, long long version) {
  OpenDocument& doc = open_[uri];
  doc.uri = uri;
  doc.path = PathFromUri(uri);
  std::string disk;
  doc.dirty = !ReadWholeFile(doc.path, &disk) || disk != text;
  doc.text = std::move(text);
  doc.version = version;
  ++doc.changeCount;
  return &doc;
}

void Documents::Close(const std::string& uri) { open_.erase(uri); }

OpenDocument* Documents::Find(const std::string& uri) {
  const auto it = open_.find(uri);
  return it == open_.end() ? nullptr : &it->second;
}

OpenDocument* Documents::FindPath(const std::string& path) {
  for (auto& [uri, doc] : open_)
    if (doc.path == path) return &doc;
  for (auto& [uri, doc] : open_)
    if (SamePath(doc.path, path)) return &doc;
  return nullptr;
}

bool Documents::Text(const std::string& path, std::string* text) {
  if (const OpenDocument* doc = FindPath(path)) {
    *text = doc->text;
    return true;
  }
  return ReadWholeFile(path, text);
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::size_t limit) {
  bytes->clear();
  if (path.empty()) return false;
  const int fd = win::sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = win::sys::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    bytes->resize(std::min(static_cast<std::size_t>(st.st_size), limit));
    const long got = win::sys::ReadFully(fd, bytes->data(), bytes->size());
    ok = got == static_cast<long>(bytes->size());
  }
  win::sys::Close(fd);
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace lsp
