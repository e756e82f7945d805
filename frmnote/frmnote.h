#pragma once
// FRMNOTE: puts the label of the frame an SGMLS error message points at
// behind that message in the parser's report.

#include <cstdio>

namespace frmnote {

// The temporary file, in the current directory, that receives the annotated
// report before it replaces the report's contents.
inline constexpr char kTemporaryName[] = "t916437z.1&2";

// Runs both passes: reads the frame labels of `ideName`, writes the annotated
// report `reportName` to `temporaryName`, replaces the report with that and
// deletes it. Messages go to `err`. Returns the exit status: 0 in every case,
// failures included, except 1 when the temporary file could not be deleted
// at the end. On every failure the report is exactly as it was. The
// temporary file is created exclusively, so a run finding the name taken
// (another run in this directory) stops and touches nothing; a failure
// before the copy back removes the temporary file this run wrote, and one
// during the copy back leaves it in place.
int Run(const char* ideName, const char* reportName, const char* temporaryName, std::FILE* err);

}  // namespace frmnote
