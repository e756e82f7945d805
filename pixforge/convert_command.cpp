#include "pixforge/convert_command.h"

#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <string_view>

#include "pixforge/chosen_path.h"
#include "pixforge/commands.h"
#include "pixforge/program.h"
#include "pixforge/program_args.h"
#include "pixforge/reduction.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/sys.h"

namespace pixforge {
namespace {

constexpr const char* kUsage =
    "usage: pixforge convert --from mac|pcx --to bmp|g4|img|pcx [--reduce N] INPUT [-o OUTPUT]\n";

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = win::ini::FoldAscii(c);
  return r;
}

std::optional<InputType> ParseInputType(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "pcx") return InputType::Pcx;
  if (w == "mac") return InputType::Mac;
  return std::nullopt;
}

std::optional<OutputType> ParseOutputType(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "bmp") return OutputType::Bmp;
  if (w == "g4") return OutputType::G4;
  if (w == "img") return OutputType::Img;
  if (w == "pcx") return OutputType::Pcx;
  return std::nullopt;
}

}  // namespace

std::optional<ConvertOptions> ParseConvertArguments(const std::vector<std::string>& args,
                                                    std::ostream& err) {
  ConvertOptions o;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--from" || a == "--to" || a == "--reduce" || a == "-o";
    if (!optionsEnded && takesValue) {
      if (i + 1 == args.size()) {
        err << "pixforge convert: " << a << " needs a value\n" << kUsage;
        return std::nullopt;
      }
      const std::string& v = args[++i];
      if (a == "--from") {
        o.from = ParseInputType(v);
        if (!o.from) {
          err << "pixforge convert: --from " << v << ": the input type is mac or pcx\n";
          return std::nullopt;
        }
      } else if (a == "--to") {
        o.to = ParseOutputType(v);
        if (!o.to) {
          err << "pixforge convert: --to " << v << ": the output type is bmp, g4, img or pcx\n";
          return std::nullopt;
        }
      } else if (a == "--reduce") {
        o.reduce = v;
      } else {
        o.output = v;
      }
    } else if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      err << "pixforge convert: unknown option " << a << "\n" << kUsage;
      return std::nullopt;
    } else if (o.input) {
      err << "pixforge convert: one INPUT only (" << *o.input << " and " << a << ")\n";
      return std::nullopt;
    } else {
      o.input = a;
    }
  }
  if (!o.from || !o.to || !o.input) {
    err << "pixforge convert: " << (!o.from ? "--from" : !o.to ? "--to" : "INPUT")
        << " is missing\n"
        << kUsage;
    return std::nullopt;
  }
  return o;
}

namespace {

// A name relative to the directory the command was started in becomes
// full, as the Open dialog would have given it; DOS names and absolute
// names stay as they are.
std::string FullName(const std::string& name) {
  if (win::names::IsAnchored(name)) return name;
  return win::FullPath(name.c_str());
}

// The input's directory and name up to the first '.' of the name.
std::string InputStem(std::string_view input) {
  const std::size_t slash = input.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  ChosenPath name = SplitChosenPath(input.substr(nameStart));
  return std::string(input.substr(0, nameStart)) + name.stem;
}

// The file a name stands for now, or nothing when there is none.
std::optional<win::FileIdentity> Stamp(const std::string& name) {
  struct stat st {};
  if (win::sys::Stat(win::ResolvePath(name.c_str()).c_str(), &st) != 0) return std::nullopt;
  return win::IdentityOf(st);
}

bool SameFile(const std::optional<win::FileIdentity>& a,
              const std::optional<win::FileIdentity>& b) {
  return a && b && a->SameFile(*b);
}

// The writer made the output when a file stands there now that was not
// there before, or not as it was.
bool Made(const std::optional<win::FileIdentity>& before,
          const std::optional<win::FileIdentity>& after) {
  if (!after || !after->regular) return false;
  return !SameFile(before, after) || !win::names::SameTime(before->modified, after->modified) ||
         before->size != after->size;
}

// What was started, for a message: the words joined by blanks.
std::string Shown(const ProgramArgs& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  return line;
}

// Runs one converter to its end. Returns false after a message on `err`.
bool RunStep(const char* role, const char* program, const ProgramArgs& args, std::ostream& err) {
  const int status = win::RunAndWaitArgv(args);
  if (status == 0) return true;
  err << "pixforge convert: the " << role << ' ' << program;
  if (status < 0)
    err << " could not be started: " << Shown(args) << "\n";
  else
    err << " failed (exit status " << status << "): " << Shown(args) << "\n";
  return false;
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<ConvertOptions> o = ParseConvertArguments(args, err);
  if (!o) return 1;

  std::string reductionArg;
  if (o->reduce) {
    if (*o->to != OutputType::Pcx) {
      err << "pixforge convert: --reduce applies only to --to pcx\n";
      return 1;
    }
    const ReductionCheck check = ValidateReduction(*o->reduce);
    if (check.message != nullptr) {
      err << "pixforge convert: --reduce " << *o->reduce << ": " << check.message << "\n";
      return 1;
    }
    reductionArg = ReductionArg(check.value);
  }

  const std::optional<Writer> writer = FindWriter(*o->from, *o->to);
  if (!writer) {
    err << "pixforge convert: a " << (InputExtension(*o->from) + 1)
        << " picture is not converted to its own type\n";
    return 1;
  }

  char productDir[ProductDirSize];
  switch (ReadProductDir(productDir)) {
    case ProductDirStatus::Read:
      break;
    case ProductDirStatus::Missing:
      err << "pixforge convert: no product directory: " << win::ProfilePath()
          << " has no appldir in section [zuva]\n";
      return 1;
    case ProductDirStatus::TooLong:
      err << "pixforge convert: the product directory (appldir in section [zuva] of "
          << win::ProfilePath() << ") is longer than " << ProductDirSize - 1 << " characters\n";
      return 1;
  }

  // An empty name would otherwise be made full as the directory itself.
  if (o->input->empty() || (o->output && o->output->empty())) {
    err << "pixforge convert: an empty name names no file\n";
    return 1;
  }
  const std::string input = FullName(*o->input);
  const std::string output =
      o->output ? FullName(*o->output) : OutputName(InputStem(input), OutputExtension(*o->to));
  // Each name goes to a converter as one argument, blanks and all, as the
  // native path it stands for: its drive must be mapped.
  const std::string temp = IntermediateFile(productDir);
  for (const std::string* name : {&input, &output, &temp}) {
    if (win::FileArgument(name->c_str()).empty()) {
      err << "pixforge convert: " << *name << ": drive " << (*name)[0]
          << ": is not mapped in [Drives] of " << win::ProfilePath() << "\n";
      return 1;
    }
  }

  const std::optional<win::FileIdentity> inputStamp = Stamp(input);
  if (!inputStamp || !inputStamp->regular) {
    err << "pixforge convert: " << input << ": no such file\n";
    return 1;
  }
  const std::optional<win::FileIdentity> before = Stamp(output);
  if (SameFile(inputStamp, before)) {
    err << "pixforge convert: the output " << output << " is the input itself\n";
    return 1;
  }

  // Every name resolved above, so both vectors are there.
  const char* reader = *o->from == InputType::Pcx ? "rdpcx" : "rdmac";
  const ProgramArgs readerArgs = ReaderArgs(*o->from, productDir, input).value();
  if (!RunStep("reader", reader, readerArgs, err)) return 1;
  const ProgramArgs writerArgs = WriterArgs(*writer, productDir, output, reductionArg).value();
  if (!RunStep("writer", writer->name, writerArgs, err)) return 1;

  if (!Made(before, Stamp(output))) {
    err << "pixforge convert: the writer " << writer->name << " made no output " << output
        << ": " << Shown(writerArgs) << "\n";
    return 1;
  }
  out << output << "\n";
  return 0;
}

}  // namespace pixforge
