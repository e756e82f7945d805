#pragma once
// CHARMILL: compiles the character entity list into the table the product
// reads to resolve character references.

#include <cstdio>

namespace charmill {

inline constexpr char kListName[] = "charactr.lst";
inline constexpr char kTableName[] = "charactr.dat";

// Prints the usage text, line by line.
void PrintUsage(std::FILE* err);

// Compiles `listName` into `tableName`; messages go to `err`. Returns the exit
// status: 0 after a successful run, 1 when a file cannot be opened, read or
// written. The new table replaces the old one whole once it is complete and
// on the disk: on any failure `tableName` is exactly as it was (or still
// absent), and no partial table is left beside it.
int Run(const char* listName, const char* tableName, std::FILE* err);

}  // namespace charmill
