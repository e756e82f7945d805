#include "frmnote/system_calls.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace frmnote {

SystemCalls DefaultSystemCalls() {
  SystemCalls calls;
  calls.open = [](const char* name, const char* mode) { return std::fopen(name, mode); };
  calls.write = [](const void* data, std::size_t size, std::FILE* file) {
    return std::fwrite(data, 1, size, file);
  };
  calls.close = [](std::FILE* file) { return std::fclose(file); };
  calls.remove = [](const char* name) { return std::remove(name); };
  calls.allocate = [](std::size_t size) { return std::malloc(size); };
  return calls;
}

SystemCalls gSystem = DefaultSystemCalls();

std::FILE* OpenForReading(const char* name) {
  std::FILE* file = gSystem.open(name, "r");
  if (file == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    gSystem.close(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

}  // namespace frmnote
