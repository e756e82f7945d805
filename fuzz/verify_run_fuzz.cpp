// A whole `xrefscan verify` run, in-process, on a fuzzed document and a
// fuzzed picture link file in a scratch directory: the product kit's
// messages.err, a WIN.INI of the harness's own, and a second document to
// refer to. The input is two bytes of options, then the document, then,
// after a line "%%PIC%%", the picture link file.
//
// Checked after every run:
//   - the status is 0, 1 or 2, and the end through an unrecoverable error
//     is status 1;
//   - standard output is verdict lines only, and of the statuses 0 and 2,
//     2 exactly when at least one was printed;
//   - a report the run made starts with its header line; a report that
//     held something before the run still starts with it, unless the run
//     was told to replace it;
//   - every file call that writes (open for writing, rename, unlink, mkdir)
//     names a file in the scratch directory: a call that would write
//     elsewhere stops the harness before it is made;
//   - a run that ended normally leaves no descriptor open.
// Documents are loaded only from the scratch directory, so that names in
// the input can make no index file elsewhere; outside it, and outside the
// product kit, only directories can be opened (a FIFO or a device read
// would wait for ever).
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/window.h"
#include "verifier/app/batch_verify.h"
#include "verifier/app/reset_state.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/reset_state.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"

namespace {

constexpr std::size_t kMaxPart = 32 * 1024;
constexpr std::string_view kSeparator = "\n%%PIC%%\n";
constexpr std::string_view kOldReport = "\r\nAN EARLIER REPORT\r\n";
constexpr std::string_view kReportHeader = "\r\nFILE TO VERIFY:  '";

// The options byte A and byte B.
enum : unsigned {
  kAllMessages = 1u << 0,
  kAppend = 1u << 1,
  kOneFrame = 1u << 2,
  kYes = 1u << 3,
  kOutput = 1u << 4,  // -o report.lnk, else the proposed doc.LNK
  kTwice = 1u << 5,   // doc.ide given twice in a row
  kStartShift = 6,    // two bits: no --start, --start 1, 2 or 3
};
enum : unsigned {
  kThroughList = 1u << 0,  // docs.lst names doc.ide
  kOldReportThere = 1u << 1,
  kOtherToo = 1u << 2,  // other.ide is verified after doc.ide
};

constexpr char kOtherDocument[] =
    "<FILE>\n<FRAME LABEL=\"ONE\" NEXT=\"TWO\">\n<P>one</FRAME>\n"
    "<FRAME LABEL=\"TWO\" PREVIOUS=\"!doc.ide!F1\">\n<P>two</FRAME>\n</FILE>\n";

struct Harness {
  std::string root;  // the scratch directory: WIN.INI and captured output
  std::string run;   // emptied before every input: the documents and reports
  std::string product;
  std::string home;
  int capture = -1;  // standard output of the run
  std::set<int> outsideFds;  // opened for reading outside the run directory
};
Harness* harness = nullptr;

[[noreturn]] void Fail(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "verify_run_fuzz: %s\n", what.c_str());
  std::abort();
}

// The absolute path the kernel would reach, "." and ".." and the symlinks of
// its existing part resolved.
std::string Canonical(const char* path) {
  std::string p = path != nullptr ? path : "";
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) Fail("getcwd failed");
    p = std::string(cwd) + "/" + p;
  }
  std::error_code ec;
  const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
  return ec ? p : c.string();
}

bool Inside(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

bool InRun(const char* path) { return Inside(Canonical(path), harness->run); }

// ---- the guard on the system-call seam ----

win::sys::Ops realOps;

constexpr int kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

int GuardedOpen(const char* path, int flags, mode_t mode) {
  if ((flags & kWriteFlags) != 0) {
    if (!InRun(path)) Fail(std::string("opened for writing outside the scratch directory: ") + path);
    const int fd = realOps.open(path, flags, mode);
    // A number may come back that a listing closed without the seam.
    if (fd >= 0) harness->outsideFds.erase(fd);
    return fd;
  }
  const std::string c = Canonical(path);
  const bool ours = Inside(c, harness->run);
  if (!ours && !Inside(c, harness->root) && !Inside(c, harness->product)) {
    struct stat st {};
    if (::stat(c.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      errno = ENOENT;
      return -1;
    }
  }
  const int fd = realOps.open(path, flags, mode);
  if (fd >= 0) {
    if (ours)
      harness->outsideFds.erase(fd);
    else
      harness->outsideFds.insert(fd);
  }
  return fd;
}

int GuardedDup(int fd) {
  const int copy = realOps.dup(fd);
  if (copy >= 0) {
    if (harness->outsideFds.count(fd) != 0)
      harness->outsideFds.insert(copy);
    else
      harness->outsideFds.erase(copy);
  }
  return copy;
}

int GuardedClose(int fd) {
  harness->outsideFds.erase(fd);
  return realOps.close(fd);
}

void RefuseOutside(int fd, const char* call) {
  if (harness->outsideFds.count(fd) != 0)
    Fail(std::string(call) + " on a file outside the scratch directory");
}

ssize_t GuardedWrite(int fd, const void* buf, size_t count) {
  RefuseOutside(fd, "write");
  return realOps.write(fd, buf, count);
}

int GuardedFutimens(int fd, const struct timespec times[2]) {
  RefuseOutside(fd, "futimens");
  return realOps.futimens(fd, times);
}

int GuardedFchmod(int fd, mode_t mode) {
  RefuseOutside(fd, "fchmod");
  return realOps.fchmod(fd, mode);
}

int GuardedRename(const char* from, const char* to) {
  if (!InRun(from) || !InRun(to))
    Fail(std::string("rename outside the scratch directory: ") + from + " -> " + to);
  return realOps.rename(from, to);
}

int GuardedUnlink(const char* path) {
  if (!InRun(path)) Fail(std::string("unlink outside the scratch directory: ") + path);
  return realOps.unlink(path);
}

int GuardedMkdir(const char* path, mode_t mode) {
  if (!InRun(path)) Fail(std::string("mkdir outside the scratch directory: ") + path);
  return realOps.mkdir(path, mode);
}

void InstallGuard() {
  win::sys::Reset();
  realOps = win::sys::ops();
  win::sys::Ops& o = win::sys::ops();
  o.open = GuardedOpen;
  o.close = GuardedClose;
  o.dup = GuardedDup;
  o.write = GuardedWrite;
  o.futimens = GuardedFutimens;
  o.fchmod = GuardedFchmod;
  o.rename = GuardedRename;
  o.unlink = GuardedUnlink;
  o.mkdir = GuardedMkdir;
}

// A lookup in another document loads it only from the run directory.
int LoadFromRunOnly(char* name) {
  const std::string resolved = win::ResolvePath(name);
  if (resolved.empty() || !InRun(resolved.c_str())) return 0;
  return frameindex::LoadIdeFile(name);
}

// ---- files of the fixture, written without the seam ----

void WriteBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot write " + path);
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail("cannot write " + path);
  ::close(fd);
}

bool ReadBytes(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes->append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return true;
}

std::set<int> OpenDescriptors() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != own) fds.insert(fd);
  }
  ::closedir(dir);
  return fds;
}

void RemoveHarness() {
  if (harness == nullptr) return;
  std::error_code ec;
  std::filesystem::remove_all(harness->root, ec);
}

void SetUpHarness() {
  harness = new Harness;
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zuva-verify-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  harness->root = std::filesystem::canonical(pattern).string();
  harness->run = harness->root + "/run";
  harness->product = std::filesystem::canonical(ZUVA_SOURCE_DIR "/product").string();
  harness->home = win::CurrentDirectory();
  std::atexit(RemoveHarness);
  WriteBytes(harness->root + "/win.ini",
             "[Drives]\nZ=" + harness->product + "\n\n[ZUVA]\nApplDir=Z:\n");
  setenv("WININI", (harness->root + "/win.ini").c_str(), 1);
  unsetenv("EDITOR");
  harness->capture = ::open((harness->root + "/stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (harness->capture < 0) std::abort();
  win::SetExitHook(win::ThrowingExitHook);
  // Nothing is started: the batch command has no use for another program.
  win::SetExecHook([](const std::string&, int) { return 0; });
  win::SetArgvExecHook([](const std::vector<std::string>&, int) { return 0; });
}

// Every module the run reads back to the state of a program just started.
void ResetModules() {
  win::ResetWindows();
  app::ResetState();
  checks::ResetState();
  frameindex::ResetState();
  scanner::ResetState();
  checks::referenceHooks.LoadIdeFile = LoadFromRunOnly;
  win::ReloadDriveMap();
  win::FlushNameCache();
}

struct Outcome {
  int status = 0;
  bool exited = false;  // through the end of the program
};

Outcome RunCommand(const std::vector<std::string>& args) {
  std::fflush(stdout);
  if (::ftruncate(harness->capture, 0) != 0 || ::lseek(harness->capture, 0, SEEK_SET) != 0)
    Fail("cannot empty the captured output");
  const int savedOut = ::dup(STDOUT_FILENO);
  ::dup2(harness->capture, STDOUT_FILENO);
  Outcome outcome;
  try {
    outcome.status = app::RunVerifyCommand(args);
  } catch (const win::ProgramExit& e) {
    outcome.status = e.status;
    outcome.exited = true;
  }
  std::fflush(stdout);
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  return outcome;
}

// "FILE:LINE:COLUMN: error: NOT FOUND: ..." for a verdict and
// "FILE:LINE:COLUMN: warning: ..." for a markup warning, with the characters
// escaped, so each finding is one line.
enum class LineKind { Verdict, Warning, Other };

bool PlaceBefore(std::string_view line, std::size_t at) {
  if (at == std::string_view::npos || at == 0) return false;
  // Back over ":COLUMN" and ":LINE".
  for (int field = 0; field < 2; ++field) {
    std::size_t digits = 0;
    while (at > 0 && line[at - 1] >= '0' && line[at - 1] <= '9') --at, ++digits;
    if (digits == 0 || at == 0 || line[at - 1] != ':') return false;
    --at;
  }
  return at > 0;
}

LineKind Classify(std::string_view line) {
  if (PlaceBefore(line, line.find(": error: NOT FOUND: "))) return LineKind::Verdict;
  if (PlaceBefore(line, line.find(": warning: "))) return LineKind::Warning;
  return LineKind::Other;
}

std::size_t CountVerdicts(const std::string& out) {
  std::size_t verdicts = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) Fail("standard output ends inside a line");
    const LineKind kind = Classify(std::string_view(out).substr(start, end - start));
    if (kind == LineKind::Other)
      Fail("standard output holds a line that is no finding: " + out.substr(start, end - start));
    if (kind == LineKind::Verdict) ++verdicts;
    start = end + 1;
  }
  return verdicts;
}

// The report's first bytes: the old report, when one was there and was not
// to be replaced; otherwise the header line.
void CheckReport(const std::string& name, bool oldThere, bool mayReplace) {
  std::string bytes;
  const bool kept = ReadBytes(harness->run + "/" + name, &bytes);
  if (oldThere && !mayReplace) {
    if (!kept) Fail(name + ": an earlier report was deleted");
    if (bytes.compare(0, kOldReport.size(), kOldReport) != 0)
      Fail(name + ": an earlier report lost its content");
    return;
  }
  if (!kept) return;
  if (oldThere && bytes == kOldReport) return;  // the run was not done
  if (bytes.compare(0, kReportHeader.size(), kReportHeader) != 0)
    Fail(name + ": the report does not start with its header line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (harness == nullptr) SetUpHarness();
  if (size < 2) return -1;
  const unsigned a = data[0];
  const unsigned b = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t cut = rest.find(kSeparator);
  const std::string_view document = rest.substr(0, cut);
  const std::string_view picture =
      cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kSeparator.size());
  if (document.size() > kMaxPart || picture.size() > kMaxPart) return -1;

  std::error_code ec;
  std::filesystem::remove_all(harness->run, ec);
  if (::mkdir(harness->run.c_str(), 0755) != 0) Fail("cannot make the run directory");
  WriteBytes(harness->run + "/doc.ide", document);
  WriteBytes(harness->run + "/pic.pl", picture);
  WriteBytes(harness->run + "/other.ide", kOtherDocument);
  WriteBytes(harness->run + "/docs.lst", "doc.ide\n");
  const std::string report = (a & kOutput) != 0 ? "report.lnk" : "doc.LNK";
  const bool oldThere = (b & kOldReportThere) != 0;
  if (oldThere) WriteBytes(harness->run + "/" + report, kOldReport);

  // One process: the harness watches this one's descriptors and state;
  // the workers of --jobs are covered end to end.
  std::vector<std::string> args{"--jobs", "1"};
  if (a & kAllMessages) args.push_back("--all-messages");
  if (a & kAppend) args.push_back("--append");
  if (a & kOneFrame) args.push_back("--one-frame");
  if (a & kYes) args.push_back("--yes");
  if (a & kOutput) args.insert(args.end(), {"-o", report});
  if (const unsigned start = (a >> kStartShift) & 3u; start != 0)
    args.insert(args.end(), {"--start", std::to_string(start)});
  args.push_back((b & kThroughList) != 0 ? "docs.lst" : "doc.ide");
  if (a & kTwice) args.push_back(args.back());
  if (b & kOtherToo) args.push_back("other.ide");

  if (::chdir(harness->run.c_str()) != 0) Fail("cannot enter the run directory");
  ResetModules();
  const std::set<int> fdsBefore = OpenDescriptors();
  InstallGuard();
  const Outcome outcome = RunCommand(args);
  win::sys::Reset();
  harness->outsideFds.clear();
  win::SetFrontEnd(nullptr);  // the command's own is gone with it
  checks::SetVerdictSink(nullptr);

  // What the end of the program would have closed.
  for (const int fd : OpenDescriptors()) {
    if (fdsBefore.count(fd) != 0) continue;
    if (!outcome.exited) Fail("a descriptor was left open: " + std::to_string(fd));
    if (win::_lclose(fd) == win::HFILE_ERROR) ::close(fd);
  }
  checks::report.ReportFile = win::HFILE_ERROR;

  std::string out;
  if (!ReadBytes(harness->root + "/stdout", &out)) Fail("cannot read the captured output");
  if (outcome.exited && outcome.status != 1)
    Fail("the end of the program came with status " + std::to_string(outcome.status));
  if (outcome.status < 0 || outcome.status > 2)
    Fail("exit status " + std::to_string(outcome.status));
  const std::size_t verdicts = CountVerdicts(out);
  // For a look at what an input does: VERIFY_RUN_FUZZ_TRACE=1.
  if (getenv("VERIFY_RUN_FUZZ_TRACE") != nullptr) {
    std::string line = "verify_run_fuzz: xrefscan verify";
    for (const std::string& arg : args) line += " " + arg;
    std::fprintf(stderr, "%s: status %d%s, %zu NOT FOUND lines\n", line.c_str(), outcome.status,
                 outcome.exited ? " (the end of the program)" : "", verdicts);
  }
  if (outcome.status == 0 && verdicts != 0) Fail("status 0 after NOT FOUND lines");
  if (outcome.status == 2 && verdicts == 0) Fail("status 2 without a NOT FOUND line");

  // --one-frame turns Append on, as the dialog does; Append never replaces.
  const bool append = (a & (kAppend | kOneFrame)) != 0;
  CheckReport(report, oldThere, !append && (a & kYes) != 0);
  if ((b & kOtherToo) != 0 && (a & kOutput) == 0) CheckReport("other.LNK", false, false);

  if (::chdir(harness->home.c_str()) != 0) Fail("cannot go back to the fuzzer's directory");
  return 0;
}

