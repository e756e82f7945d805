#include "verifier/app/batch_options.h"

namespace app {

const char* const VerifyUsage =
    "usage: xrefscan verify [--all-messages] [--append] [--one-frame] [--start N]\n"
    "                       [-o REPORT] [--yes] FILE...\n"
    "\n"
    "Verifies every link of the IDE documents named, as the verify dialog's\n"
    "Start Verify does, and writes the report (by default the document's name\n"
    "with the extension .LNK). A FILE ending in .lst is a domain list: each of\n"
    "its lines names a document. A FILE given twice in a row is verified again\n"
    "(with --one-frame: the next frame).\n"
    "\n"
    "  --all-messages  Report All Messages (default: Report Errors Only)\n"
    "  --append        Append To Output File\n"
    "  --one-frame     Verify One Frame (turns on Append, as the dialog does)\n"
    "  --start N       Start On Frame # (default 1)\n"
    "  -o REPORT       the report file (default: the name the dialog proposes;\n"
    "                  with Append on, later documents go on in the report\n"
    "                  already named, as in the dialog)\n"
    "  --yes           replace an existing report (otherwise it is kept and\n"
    "                  that run is not done)\n"
    "  --help          show this text\n"
    "\n"
    "Standard output: one line per reference not found,\n"
    "  FILE:LINE:COLUMN: NOT FOUND: KIND 'VALUE' (TAG ATTRIBUTE, frame 'LABEL')\n"
    "Message boxes go to standard error as \"CAPTION: TEXT\".\n"
    "Exit status: 0 every reference found, 2 some not found, 1 a run could not\n"
    "be done, bad arguments, or an unrecoverable markup error.\n";

namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool IsDomainListName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'l' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 't';
}

ParseOutcome ParseVerifyArguments(const std::vector<std::string>& args, VerifyOptions* options,
                                  std::string* error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options->files.push_back(arg);
      continue;
    }
    // Options that take a value: "--start N", "--start=N", "-o REPORT", "-oREPORT".
    std::optional<std::string> value;
    std::string name = arg;
    if (arg.rfind("--start=", 0) == 0) {
      name = "--start";
      value = arg.substr(8);
    } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
    }
    if ((name == "--start" || name == "-o") && !value) {
      if (i + 1 == args.size()) {
        *error = "option '" + name + "' needs a value";
        return ParseOutcome::Error;
      }
      value = args[++i];
    }

    if (name == "--") {
      optionsEnded = true;
    } else if (name == "--help" || name == "-h") {
      return ParseOutcome::Help;
    } else if (name == "--all-messages") {
      options->allMessages = true;
    } else if (name == "--append") {
      options->append = true;
    } else if (name == "--one-frame") {
      options->oneFrame = true;
    } else if (name == "--yes") {
      options->yes = true;
    } else if (name == "--start") {
      if (!AllDigits(*value)) {
        *error = "--start needs a frame number, not '" + *value + "'";
        return ParseOutcome::Error;
      }
      options->start = *value;
    } else if (name == "-o") {
      if (value->empty()) {
        *error = "-o needs a report file name";
        return ParseOutcome::Error;
      }
      options->output = *value;
    } else {
      *error = "unknown option '" + arg + "'";
      return ParseOutcome::Error;
    }
  }
  if (options->files.empty()) {
    *error = "no FILE given";
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

}  // namespace app
