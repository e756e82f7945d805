// The command line of `pixforge convert` on arbitrary words (the input
// split at NUL bytes). An accepted command line, written out again from the
// options it gave, must give the same options back, in either spelling of
// the values. A refused one must be refused by the command itself with the
// parser's message and the hint, and --help and --version print their text,
// before anything is started or any file is touched. An accepted one is
// then run with every converter start recorded instead of made: it ends
// with 0 or 1, and only a run that ends with 0 names its output.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pixforge/convert_command.h"
#include "fuzz/command_line_input.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/sys.h"

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kMaxWords = 32;

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args) {
  fuzz::FailOn("convert_args_fuzz", what, args);
}

const char* InputWord(pixforge::InputType type) {
  return type == pixforge::InputType::Pcx ? "pcx" : "mac";
}

const char* OutputWord(pixforge::OutputType type) {
  switch (type) {
    case pixforge::OutputType::Bmp: return "bmp";
    case pixforge::OutputType::G4: return "g4";
    case pixforge::OutputType::Img: return "img";
    case pixforge::OutputType::Pcx: return "pcx";
  }
  return "";
}

// The options as a command line, apart or joined ("--from=pcx", "-oOUT");
// INPUT follows "--", so that a name that looks like an option stays a name.
std::vector<std::string> Render(const pixforge::ConvertOptions& o, bool joined) {
  std::vector<std::string> args;
  const auto spell = [&](const std::string& option, const std::string& value) {
    // "-o" with nothing joined would take the next word: an empty value
    // goes apart.
    if (joined && !(option.size() == 2 && value.empty())) {
      args.push_back(option + (option.size() == 2 ? "" : "=") + value);
    } else {
      args.push_back(option);
      args.push_back(value);
    }
  };
  spell("--from", InputWord(*o.from));
  spell("--to", OutputWord(*o.to));
  if (o.reduce) spell("--reduce", *o.reduce);
  if (o.output) spell("-o", *o.output);
  args.push_back("--");
  args.push_back(*o.input);
  return args;
}

bool SameOptions(const pixforge::ConvertOptions& a, const pixforge::ConvertOptions& b) {
  return a.from == b.from && a.to == b.to && a.reduce == b.reduce && a.input == b.input &&
         a.output == b.output;
}

long FileCalls() {
  long calls = 0;
  for (int k = 0; k < static_cast<int>(win::sys::Call::Kinds); ++k)
    calls += win::sys::CallCount(static_cast<win::sys::Call>(k));
  return calls;
}

// A WIN.INI of the harness's own with a product directory, so that an
// accepted command line gets as far as its converters.
void SetUpOnce() {
  const char* base = getenv("TMPDIR");
  static std::string dir =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zuva-convert-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  std::atexit([] {
    ::unlink((dir + "/win.ini").c_str());
    ::rmdir(dir.c_str());
  });
  const std::string ini = dir + "/win.ini";
  const std::string text = "[zuva]\nappldir=" + dir + "\n";
  const int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  ::close(fd);
  setenv("WININI", ini.c_str(), 1);
  win::ReloadDriveMap();
}

int started = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (SetUpOnce(), true);
  (void)ready;
  if (size > kMaxInput) return -1;
  std::vector<std::string> args;
  if (!fuzz::WordsOf(data, size, kMaxWords, &args)) return -1;

  // Nothing is ever started for real: every start is counted and fails.
  started = 0;
  win::SetExecHook([](const std::string&, int) { return ++started, 1; });
  win::SetArgvExecHook([](const std::vector<std::string>&, int) { return ++started, 1; });

  pixforge::ConvertOptions options;
  std::string parseError;
  const pixforge::ConvertParse outcome =
      pixforge::ParseConvertArguments(args, &options, &parseError);
  std::ostringstream out, err;
  win::sys::Reset();
  const int status = pixforge::ConvertCommand(args, out, err);
  const long calls = FileCalls();
  win::sys::Reset();
  win::FlushNameCache();

  if (outcome != pixforge::ConvertParse::Run) {
    if (started != 0 || calls != 0) Fail("a command line not run started or touched something", args);
    if (outcome == pixforge::ConvertParse::Help) {
      if (status != 0 || out.str() != pixforge::ConvertUsage || !err.str().empty())
        Fail("--help did not print the usage text alone", args);
      return 0;
    }
    if (outcome == pixforge::ConvertParse::Version) {
      if (status != 0 || out.str() != "pixforge " ZUVA_VERSION "\n" || !err.str().empty())
        Fail("--version did not print the version alone", args);
      return 0;
    }
    if (parseError.empty()) Fail("a refused command line has no message", args);
    const std::string expected =
        "pixforge convert: " + parseError + "\nTry 'pixforge convert --help'.\n";
    if (status != 1 || err.str() != expected || !out.str().empty())
      Fail("a refused command line was not refused with the parser's message", args);
    return 0;
  }
  if (!options.from || !options.to || !options.input)
    Fail("an accepted command line lacks --from, --to or INPUT", args);
  if (options.reduce && *options.to != pixforge::OutputType::Pcx)
    Fail("a reduction was accepted for an output that is not PCX", args);
  for (const bool joined : {false, true}) {
    const std::vector<std::string> again = Render(options, joined);
    pixforge::ConvertOptions reparsed;
    std::string reparseError;
    if (pixforge::ParseConvertArguments(again, &reparsed, &reparseError) !=
        pixforge::ConvertParse::Run)
      Fail(("the written-out command line was refused: " + reparseError).c_str(), again);
    if (!SameOptions(options, reparsed)) Fail("the written-out command line gave other options", again);
  }

  if (status != 0 && status != 1) Fail("the command ended with a status other than 0 or 1", args);
  // Every start fails, so no run can succeed, and each failure is told.
  if (status == 0 || !out.str().empty()) Fail("a run whose converters failed named an output", args);
  if (err.str().empty()) Fail("a failed run said nothing", args);
  if (started > 1) Fail("the writer was started after the reader failed", args);
  return 0;
}
