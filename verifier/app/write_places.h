// Where the batch command's runs write: index files and proposed reports
// kept under directories of the user's choosing instead of beside the
// documents, so that a read-only tree can be verified and stays clean.
#pragma once
#include <optional>
#include <string>

namespace app {

// A directory as the command line gave it, made full: a relative one
// against the current directory, a DOS name through its drive.
std::string FullDirectory(const std::string& dir);

// Sets the frame index's directory and the dialog's report directory from
// the options (each left beside the documents when not given).
void PlaceWrites(const std::optional<std::string>& indexDir,
                 const std::optional<std::string>& reportDir);

}  // namespace app
