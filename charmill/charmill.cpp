#include "charmill/charmill.h"

#include <sys/stat.h>

#include <cstdint>

#include "charmill/compile_table.h"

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

// Opens the list for reading. A directory does not count as opened: the C
// library would open it and then fail on the first read.
std::FILE* OpenList(const char* name, struct stat& info) {
  std::FILE* list = std::fopen(name, "r");
  if (list == nullptr) return nullptr;
  if (fstat(fileno(list), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(list);
    return nullptr;
  }
  return list;
}

// Whether `name` is the file described by `info`: creating it would empty
// the list before it is read.
bool IsSameFile(const char* name, const struct stat& info) {
  struct stat named;
  return stat(name, &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino;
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
  std::FILE* table = IsSameFile(tableName, listInfo) ? nullptr : std::fopen(tableName, "wb");
  if (table == nullptr) {
    std::fclose(list);
    std::fputs("Unable to open output file\n", err);
    return 1;
  }
  std::int32_t count = 0;
  CompileStatus status = CompileTable(list, table, &count);
  std::fclose(list);
  bool closed = std::fclose(table) == 0;
  if (status == CompileStatus::Done && closed) return 0;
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
  // A table without a valid header must not be left for the product to read.
  std::remove(tableName);
  return 1;
}

}  // namespace charmill
