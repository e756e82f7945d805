// Keeping a run alive when a document whose text is mapped is truncated
// under it.
#pragma once
#include <cstddef>

namespace frameindex {

// Watches [start, start + length), a mapping of a file's text: a read of a
// page the file no longer holds (it was cut short while mapped) then finds
// zeros there, as a text rewritten under the run would show other bytes,
// instead of ending the program with SIGBUS. A fault anywhere else ends it
// as before. Returns false, the range not watched, when no more ranges can
// be watched or the handler could not be set.
bool GuardMappedText(char* start, std::size_t length);
// Stops watching the range that starts at start (before it is unmapped).
void UnguardMappedText(char* start);

}  // namespace frameindex
