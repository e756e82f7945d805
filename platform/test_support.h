// Helpers for tests of code that touches files and WIN.INI: a private
// temporary directory, a WIN.INI of the test's own, and whole-file reads
// and writes. Header-only; used by tests only.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/sys.h"

namespace win::testing {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/zuva-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Calls run(stream) with a stream into memory and leaves what it wrote in
// *written; returns what run returned. For console programs' messages.
template <typename Run>
int Capturing(std::string* written, Run&& run) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  const int status = run(stream);
  std::fclose(stream);
  written->assign(buffer, size);
  std::free(buffer);
  return status;
}

// The names in a directory.
inline std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Points WININI at a file of the test's own for the scope's lifetime, and
// restores the previous value, the real system calls and the current
// directory afterwards.
class ScopedWinIni {
 public:
  explicit ScopedWinIni(const std::string& path) : cwd_(CurrentDirectory()) {
    const char* old = getenv("WININI");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("WININI", path.c_str(), 1);
    ReloadDriveMap();
    FlushNameCache();
  }
  ~ScopedWinIni() {
    if (hadOld_) {
      setenv("WININI", old_.c_str(), 1);
    } else {
      unsetenv("WININI");
    }
    sys::Reset();
    ReloadDriveMap();
    FlushNameCache();
    if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) std::perror("chdir");
  }
  ScopedWinIni(const ScopedWinIni&) = delete;
  ScopedWinIni& operator=(const ScopedWinIni&) = delete;

 private:
  std::string cwd_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace win::testing
