// frmnote IDEFILE REPORTFILE
#include "frmnote/frmnote.h"

int main(int argc, char** argv) {
  // The arguments are not counted: a missing one is an empty name, which
  // cannot be opened and says so.
  const char* ideName = argc > 1 ? argv[1] : "";
  const char* reportName = argc > 2 ? argv[2] : "";
  return frmnote::Run(ideName, reportName, frmnote::kTemporaryName, stderr);
}
