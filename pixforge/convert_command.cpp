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
#include "platform/command_line.h"
#include "platform/exec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/sys.h"

namespace pixforge {
namespace {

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

enum OptionId : int { kFrom, kTo, kReduce, kOutput, kHelp, kVersion };

const std::vector<win::CommandOption> kOptions = {
    {kFrom, "from", 0, true},     {kTo, "to", 0, true},          {kReduce, "reduce", 0, true},
    {kOutput, nullptr, 'o', true}, {kHelp, "help", 'h', false}, {kVersion, "version", 0, false},
};

}  // namespace

const char* const ConvertUsage =
    "usage: pixforge convert --from mac|pcx --to bmp|g4|img|pcx [--reduce N] INPUT [-o OUTPUT]\n"
    "\n"
    "Converts the picture INPUT as the conversion dialog does: the product's\n"
    "reader (rdmac or rdpcx) makes temp.bit in the product directory, then the\n"
    "writer for the output type makes OUTPUT. The product directory is appldir\n"
    "in section [zuva] of WIN.INI.\n"
    "\n"
    "  --from TYPE   the input's type: mac or pcx (in any case)\n"
    "  --to TYPE     the output's type: bmp, g4, img or pcx; a picture is not\n"
    "                converted to its own type\n"
    "  --reduce N    with --to pcx: shrink the width and the height by N percent\n"
    "                (1 to 99)\n"
    "  -o OUTPUT     the output file (default: INPUT up to the first '.' of its\n"
    "                name, with the output type's extension)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Options may stand anywhere; a value follows its option or an '='; '--'\n"
    "ends the options. On success the output's name is printed.\n"
    "Exit status: 0 the output was made, 1 it was not (the reason on standard\n"
    "error).\n";

ConvertParse ParseConvertArguments(const std::vector<std::string>& args, ConvertOptions* o,
                                   std::string* error) {
  win::CommandLine line;
  if (!win::ReadCommandLine(args, kOptions, &line, error)) return ConvertParse::Error;
  for (const win::GivenOption& given : line.options) {
    if (given.id == kHelp) return ConvertParse::Help;
    if (given.id == kVersion) return ConvertParse::Version;
  }
  // A repeated option takes its last value.
  for (const win::GivenOption& given : line.options) {
    const std::string& v = given.value;
    switch (given.id) {
      case kFrom:
        o->from = ParseInputType(v);
        if (!o->from) {
          *error = "option '--from' takes mac or pcx, not '" + v + "'";
          return ConvertParse::Error;
        }
        break;
      case kTo:
        o->to = ParseOutputType(v);
        if (!o->to) {
          *error = "option '--to' takes bmp, g4, img or pcx, not '" + v + "'";
          return ConvertParse::Error;
        }
        break;
      case kReduce: o->reduce = v; break;
      case kOutput: o->output = v; break;
    }
  }
  if (line.operands.size() > 1) {
    *error = "one INPUT only, not '" + line.operands[0] + "' and '" + line.operands[1] + "'";
    return ConvertParse::Error;
  }
  if (!line.operands.empty()) o->input = line.operands[0];
  if (!o->from) {
    *error = "the input type is missing: give --from mac or --from pcx";
    return ConvertParse::Error;
  }
  if (!o->to) {
    *error = "the output type is missing: give --to bmp, g4, img or pcx";
    return ConvertParse::Error;
  }
  if (!o->input) {
    *error = "INPUT is missing: name the picture to convert";
    return ConvertParse::Error;
  }
  if (o->reduce) {
    if (*o->to != OutputType::Pcx) {
      *error = "option '--reduce' applies only to --to pcx";
      return ConvertParse::Error;
    }
    // The dialog's check, with its reason; its edit holds no more than its
    // limit, so a longer value is never one it would take.
    const char* reason = ValidateReduction(*o->reduce).message;
    if (reason == nullptr && o->reduce->size() > static_cast<std::size_t>(PercentTextLimit))
      reason = "too many characters";
    if (reason != nullptr) {
      *error = "option '--reduce' takes a whole percentage from 1 to 99, not '" + *o->reduce +
               "' (" + reason + ")";
      return ConvertParse::Error;
    }
  }
  return ConvertParse::Run;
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
  ConvertOptions options;
  std::string error;
  switch (ParseConvertArguments(args, &options, &error)) {
    case ConvertParse::Help:
      out << ConvertUsage;
      return 0;
    case ConvertParse::Version:
      out << "pixforge " ZUVA_VERSION "\n";
      return 0;
    case ConvertParse::Error:
      err << "pixforge convert: " << error << "\nTry 'pixforge convert --help'.\n";
      return 1;
    case ConvertParse::Run:
      break;
  }
  const ConvertOptions* o = &options;

  // The parser has accepted the percentage.
  const std::string reductionArg =
      o->reduce ? ReductionArg(ValidateReduction(*o->reduce).value) : std::string();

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
