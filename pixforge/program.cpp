#include "pixforge/program.h"

#include <cstring>
#include <vector>

#include "platform/profile.h"

namespace pixforge {

Program program;

ProductDirStatus ReadProductDir(char* buffer) {
  const int n = win::GetProfileString("zuva", "appldir", "", buffer, ProductDirSize);
  if (std::strcmp(buffer, "") == 0) return ProductDirStatus::Missing;
  if (n < ProductDirSize - 1) return ProductDirStatus::Read;
  // A full buffer may hold a longer value cut short: look again with room
  // to spare.
  std::vector<char> wide(4 * ProductDirSize);
  const int whole = win::GetProfileString("zuva", "appldir", "", wide.data(),
                                          static_cast<int>(wide.size()));
  if (whole == n) return ProductDirStatus::Read;
  buffer[0] = '\0';
  return ProductDirStatus::TooLong;
}

}  // namespace pixforge
