#include "charmill/charmill.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

#include "charmill/compile_table.h"
#include "platform/replace_file.h"
#include "platform/sys.h"

namespace charmill {
namespace {

const char* const kUsage[] = {
    "CHARMILL translates a list of character entity reference names and values\n",
    "from an ASCII form into a binary form suitable for use by ZUVA.  The input\n",
    "file is 'charactr.lst' which contains an 8-byte entity name (padded with\n",
    "spaces if necessary) followed by a 3-byte character code (determined from\n",
    "the 'Character Map' application).  The list should be sorted and have no\n",
    "blank lines.  The data file produced is placed in the file 'charactr.dat'\n",
    "which is later used by ZUVA to resolve character references.\n",
    "Input looks like:\n",
    "amp     038\n",
    "apos    039\n",
    "ast     042\n",
    "  ...etc.\n",
    "The output file contains a series of data structures defined as:\n",
    "struct CharData {\n",
    "  char EntName[8];\n",
    "  int EntValue;\n",
    "} CharData;\n",
    "with the first element containing the count of entities in the file\n",
    "and the remainder holding the actual names and values.\n",
};

// Opens the list for reading, as a stream whose reads go through win::sys.
// A directory does not count as opened: it could be opened and then not
// read. Returns nullptr with nothing left open when it cannot be had.
std::FILE* OpenList(const char* name, struct stat& info) {
  const int fd = win::sys::Open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* list = nullptr;
  if (win::sys::Fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
    list = win::sys::Stream(fd, "r");
  if (list == nullptr) win::sys::Close(fd);
  return list;
}

// Whether `name` is the file described by `info`: replacing it would put
// the table where the list was.
bool IsSameFile(const char* name, const struct stat& info) {
  struct stat named;
  return win::sys::Stat(name, &named) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}

// The new table, written beside the old one and renamed over it only once
// it is whole: a failed or killed run leaves the previous table as it was,
// which the product goes on reading. The table is the user's, so it is
// flushed first; a linked table is replaced where it lies.
bool BeginTable(const char* name, win::Replacement* replacement, std::FILE** table) {
  win::ReplaceOptions options;
  options.followLink = true;
  options.flush = true;
  if (win::BeginReplace(name, options, replacement) == 0) return false;
  // The stream gets a descriptor of its own: closing it must leave the
  // replacement's open for the flush and the rename.
  const int fd = win::sys::Dup(replacement->fd);
  *table = fd < 0 ? nullptr : win::sys::Stream(fd, "wb");
  if (*table != nullptr) return true;
  if (fd >= 0) win::sys::Close(fd);
  win::AbandonReplace(replacement);
  return false;
}

}  // namespace

void PrintUsage(std::FILE* err) {
  for (const char* line : kUsage) std::fputs(line, err);
}

int Run(const char* listName, const char* tableName, std::FILE* err) {
  struct stat listInfo;
  std::FILE* list = OpenList(listName, listInfo);
  if (list == nullptr) {
    std::fputs("Unable to open input file\n", err);
    PrintUsage(err);
    return 1;
  }
  win::Replacement replacement;
  std::FILE* table = nullptr;
  if (IsSameFile(tableName, listInfo) || !BeginTable(tableName, &replacement, &table)) {
    std::fclose(list);
    std::fputs("Unable to open output file\n", err);
    return 1;
  }
  std::int32_t count = 0;
  CompileStatus status = CompileTable(list, table, &count);
  std::fclose(list);
  // fclose does not tell of a write that failed in an earlier flush.
  bool written = std::fflush(table) == 0 && !std::ferror(table);
  bool closed = std::fclose(table) == 0 && written;
  if (status == CompileStatus::Done && closed) {
    if (win::CommitReplace(&replacement) != 0) return 0;
    std::fputs("Unable to write output file\n", err);
    return 1;
  }
  win::AbandonReplace(&replacement);
  switch (status) {
    case CompileStatus::ReadFailed:
      std::fputs("Unable to read input file\n", err);
      break;
    case CompileStatus::TooManyEntities:
      std::fputs("Too many entities: the table holds at most 32767\n", err);
      break;
    default:
      std::fputs("Unable to write output file\n", err);
      break;
  }
  return 1;
}

}  // namespace charmill
