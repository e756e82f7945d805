#include "verifier/app/write_places.h"

#include "platform/files.h"
#include "verifier/app/verify_dialog.h"
#include "verifier/frameindex/index_directory.h"

namespace app {

std::string FullDirectory(const std::string& dir) {
  if (dir.empty()) return dir;
  std::string native = win::ResolvePath(dir.c_str());
  if (native.empty()) return dir;  // an unmapped drive: every create under it fails and says so
  if (native[0] != '/') native = win::FullPath(native.c_str());
  return native;
}

void PlaceWrites(const std::optional<std::string>& indexDir,
                 const std::optional<std::string>& reportDir) {
  frameindex::SetIndexDirectory(indexDir ? FullDirectory(*indexDir) : std::string());
  std::string reports = reportDir ? FullDirectory(*reportDir) : std::string();
  while (reports.size() > 1 && reports.back() == '/') reports.pop_back();
  dialogState.ReportDirectory = reports;
}

}  // namespace app
