// What a reference into another document costs as that document grows: a
// verify-all walk (load, then every frame's checks, as the run makes them)
// over a document whose references point into two other documents, once
// with those documents at their normal size and once four times larger.
//
//   ratio crossref-scaling   walk with 4x documents  /  walk with 1x documents
//
// Each side is the best of a few repetitions, taken in turn; each
// repetition starts as a new run of a new program would (no document kept).
//   crossref_bench NORMAL_DIR LARGE_DIR   (each holds main.ide and the documents it names)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/report.h"
#include "verifier/checks/verify_frame.h"
#include "verifier/frameindex/frameindex.h"

namespace {

constexpr int Repetitions = 5;

struct WalkResult {
  double seconds = 0;
  int frames = 0;
  unsigned errors = 0;
};

// One verify-all run over dir/main.ide in errors-only mode, the report
// going to dir/crossref.lnk.
WalkResult Walk(const std::string& dir) {
  frameindex::ResetFrameIndex();
  if (!frameindex::InitFrameIndex()) {
    std::fprintf(stderr, "crossref_bench: no memory for the frame index\n");
    std::exit(1);
  }
  checks::ClearCheckedPictureLinks();
  checks::ClearHotspotTextStart();
  checks::ClearReloadFailed();
  checks::report = checks::ReportState{};
  const std::string reportName = dir + "/crossref.lnk";
  const auto start = std::chrono::steady_clock::now();
  checks::report.CurrentIdeFile = dir + "/main.ide";
  if (!frameindex::LoadIdeFile(checks::report.CurrentIdeFile.data())) {
    std::fprintf(stderr, "crossref_bench: %s/main.ide does not load\n", dir.c_str());
    std::exit(1);
  }
  checks::report.ReportFile = win::OpenFile(reportName.c_str(), win::OF_CREATE | win::OF_READWRITE);
  const int count = frameindex::frameIndex.FrameCount;
  for (int n = 1; n <= count && !checks::ReloadFailed(); ++n) checks::VerifyFrame(n);
  win::_lclose(checks::report.ReportFile);
  WalkResult result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.frames = count;
  result.errors = checks::report.FileErrorCount;
  if (checks::ReloadFailed()) {
    std::fprintf(stderr, "crossref_bench: the reload of %s failed\n", dir.c_str());
    std::exit(1);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crossref_bench NORMAL_DIR LARGE_DIR\n");
    return 2;
  }
  const std::string normal = win::FullPath(argv[1]);
  const std::string large = win::FullPath(argv[2]);
  const std::string home = win::CurrentDirectory();
  // The measured walks must not pick up the user's WIN.INI.
  const std::string ini = normal + "/bench-win.ini";
  setenv("WININI", ini.c_str(), 1);

  // The first walk of each builds the index files; it is not measured.
  Walk(normal);
  Walk(large);
  WalkResult bestNormal, bestLarge;
  bestNormal.seconds = bestLarge.seconds = 1e30;
  for (int i = 0; i < Repetitions; ++i) {
    const WalkResult n = Walk(normal);
    const WalkResult l = Walk(large);
    if (n.seconds < bestNormal.seconds) bestNormal = n;
    if (l.seconds < bestLarge.seconds) bestLarge = l;
  }
  frameindex::ResetFrameIndex();
  if (chdir(home.c_str()) != 0) return 1;

  std::printf("ratio crossref-scaling %.2f\n", bestLarge.seconds / bestNormal.seconds);
  std::fflush(stdout);
  std::fprintf(stderr,
               "  crossref-scaling  %8.2f ms (4x documents) against %8.2f ms (1x); "
               "%d frames, %u and %u NOT FOUND\n",
               bestLarge.seconds * 1e3, bestNormal.seconds * 1e3, bestNormal.frames,
               bestLarge.errors, bestNormal.errors);
  return 0;
}
