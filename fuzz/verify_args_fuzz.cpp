// The command line of `xrefscan verify` on arbitrary words (the input split
// at NUL bytes). An accepted command line, written out again from the
// options it gave, must give the same options back, every option and in
// either spelling of those that take a value. A rejected one must be
// refused by the command itself with the parser's message and the hint,
// before any file is touched; --help and --version print their text and
// touch nothing either.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "fuzz/command_line_input.h"
#include "verifier/app/batch_options.h"
#include "verifier/app/batch_verify.h"

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kMaxWords = 64;

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args) {
  fuzz::FailOn("verify_args_fuzz", what, args);
}

// A value option as a command line spells it: apart, or joined to its
// option ("--start=N", "-oREPORT").
void Spell(std::vector<std::string>* args, const std::string& option, const std::string& value,
           bool joined) {
  // "-o" with nothing joined would take the next word: an empty value
  // goes apart.
  if (!joined || (option.size() == 2 && value.empty())) {
    args->push_back(option);
    args->push_back(value);
  } else {
    args->push_back(option + (option.size() == 2 ? "" : "=") + value);
  }
}

// The options as a command line, every one of them. Every FILE follows
// "--", so that a name that looks like an option stays a name.
std::vector<std::string> Render(const app::VerifyOptions& o, bool joined) {
  std::vector<std::string> args;
  if (o.allMessages) args.push_back("--all-messages");
  if (o.append) args.push_back("--append");
  if (o.oneFrame) args.push_back("--one-frame");
  if (o.yes) args.push_back("--yes");
  if (o.quiet) args.push_back("--quiet");
  if (o.noProgress) args.push_back("--no-progress");
  if (o.lineBuffered) args.push_back("--line-buffered");
  if (o.start) Spell(&args, "--start", *o.start, joined);
  if (o.output) Spell(&args, "-o", *o.output, joined);
  if (o.format != app::OutputFormat::Text || joined)
    Spell(&args, "--format", app::OutputFormatName(o.format), joined);
  for (const std::string& pattern : o.excludes) Spell(&args, "--exclude", pattern, joined);
  if (o.baseline) Spell(&args, "--baseline", *o.baseline, joined);
  if (o.writeBaseline) Spell(&args, "--write-baseline", *o.writeBaseline, joined);
  if (o.indexDir) Spell(&args, "--index-dir", *o.indexDir, joined);
  if (o.reportDir) Spell(&args, "--report-dir", *o.reportDir, joined);
  if (o.jobs) Spell(&args, "--jobs", std::to_string(*o.jobs), joined);
  if (o.unreachable) args.push_back("--unreachable");
  if (o.watch) args.push_back("--watch");
  args.push_back("--");
  args.insert(args.end(), o.files.begin(), o.files.end());
  return args;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// What the command wrote on standard output and standard error while it
// ran, taken through files of the harness's own.
struct Captured {
  int status = 0;
  std::string out;
  std::string err;
};

std::string ReadBack(int fd) {
  std::string bytes;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

int ScratchFile() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zuva-args-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  ::unlink(pattern.c_str());
  return fd;
}

Captured RunCommand(const std::vector<std::string>& args) {
  static const int outFile = ScratchFile();
  static const int errFile = ScratchFile();
  for (const int fd : {outFile, errFile})
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) std::abort();
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = ::dup(STDOUT_FILENO);
  const int savedErr = ::dup(STDERR_FILENO);
  ::dup2(outFile, STDOUT_FILENO);
  ::dup2(errFile, STDERR_FILENO);
  Captured c;
  c.status = app::RunVerifyCommand(args);
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  c.out = ReadBack(outFile);
  c.err = ReadBack(errFile);
  return c;
}

long FileCalls() {
  long calls = 0;
  for (int k = 0; k < static_cast<int>(win::sys::Call::Kinds); ++k)
    calls += win::sys::CallCount(static_cast<win::sys::Call>(k));
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  std::vector<std::string> args;
  if (!fuzz::WordsOf(data, size, kMaxWords, &args)) return -1;

  app::VerifyOptions options;
  std::string error;
  const app::ParseOutcome outcome = app::ParseVerifyArguments(args, &options, &error);

  if (outcome == app::ParseOutcome::Run) {
    if (options.files.empty()) Fail("a command line without FILE was accepted", args);
    if (options.start && !AllDigits(*options.start))
      Fail("--start took a value that is not a frame number", args);
    for (const std::optional<std::string>* named :
         {&options.output, &options.baseline, &options.writeBaseline, &options.indexDir,
          &options.reportDir})
      if (*named && (*named)->empty()) Fail("an option that names a file took an empty name", args);
    for (const std::string& pattern : options.excludes)
      if (pattern.empty()) Fail("--exclude took an empty pattern", args);
    for (const bool joined : {false, true}) {
      const std::vector<std::string> again = Render(options, joined);
      app::VerifyOptions reparsed;
      std::string reparseError;
      if (app::ParseVerifyArguments(again, &reparsed, &reparseError) != app::ParseOutcome::Run)
        Fail(("the written-out command line was refused: " + reparseError).c_str(), again);
      if (!(options == reparsed))
        Fail("the written-out command line gave other options", again);
    }
    return 0;
  }

  // Refused or help: the command says so and runs nothing.
  win::sys::Reset();
  const Captured c = RunCommand(args);
  const long calls = FileCalls();
  win::sys::Reset();
  if (calls != 0) Fail("a command line that is not run touched files", args);
  if (outcome == app::ParseOutcome::Help) {
    if (c.status != 0 || c.out != app::VerifyUsage || !c.err.empty())
      Fail("--help did not print the usage text alone", args);
    return 0;
  }
  if (outcome == app::ParseOutcome::Version) {
    if (c.status != 0 || c.out != "xrefscan " ZUVA_VERSION "\n" || !c.err.empty())
      Fail("--version did not print the version alone", args);
    return 0;
  }
  if (error.empty()) Fail("a refused command line has no message", args);
  const std::string expected =
      "xrefscan verify: " + error + "\nTry 'xrefscan verify --help'.\n";
  if (c.status != 1 || !c.out.empty() || c.err != expected)
    Fail("a refused command line was not refused with its message and status 1", args);
  return 0;
}

