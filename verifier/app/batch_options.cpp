#include "verifier/app/batch_options.h"

#include <getopt.h>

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

const char* OutputFormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text: return "text";
    case OutputFormat::Json: return "json";
    case OutputFormat::Sarif: return "sarif";
    case OutputFormat::Junit: return "junit";
    case OutputFormat::Github: return "github";
  }
  return "text";
}

bool ParseOutputFormat(const std::string& name, OutputFormat* format) {
  for (OutputFormat f : {OutputFormat::Text, OutputFormat::Json, OutputFormat::Sarif,
                         OutputFormat::Junit, OutputFormat::Github}) {
    if (name == OutputFormatName(f)) {
      *format = f;
      return true;
    }
  }
  return false;
}

namespace {

enum LongOnly : int {
  kAllMessages = 256,
  kAppend,
  kOneFrame,
  kStart,
  kYes,
  kFormat,
  kExclude,
  kBaseline,
  kWriteBaseline,
  kIndexDir,
  kReportDir,
  kQuiet,
  kNoProgress,
  kVersion,
};

const option kOptions[] = {
    {"all-messages", no_argument, nullptr, kAllMessages},
    {"append", no_argument, nullptr, kAppend},
    {"one-frame", no_argument, nullptr, kOneFrame},
    {"start", required_argument, nullptr, kStart},
    {"yes", no_argument, nullptr, kYes},
    {"format", required_argument, nullptr, kFormat},
    {"exclude", required_argument, nullptr, kExclude},
    {"baseline", required_argument, nullptr, kBaseline},
    {"write-baseline", required_argument, nullptr, kWriteBaseline},
    {"index-dir", required_argument, nullptr, kIndexDir},
    {"report-dir", required_argument, nullptr, kReportDir},
    {"quiet", no_argument, nullptr, kQuiet},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A value that must name something.
bool NonEmpty(const char* option, const std::string& value, std::string* error) {
  if (!value.empty()) return true;
  *error = std::string(option) + " needs a name, not an empty one";
  return false;
}

}  // namespace

ParseOutcome ParseVerifyArguments(const std::vector<std::string>& args, VerifyOptions* options,
                                  std::string* error) {
  // getopt_long permutes its vector; it gets copies, and the program name
  // it skips.
  std::vector<std::string> words{"verify"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // a fresh scan, also after an earlier one
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), ":ho:", kOptions, nullptr);
    if (c == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    // The word that held the option: getopt_long has moved optind past it
    // (and has put the words it skipped behind it).
    const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'h': return ParseOutcome::Help;
      case kVersion: return ParseOutcome::Version;
      case kAllMessages: options->allMessages = true; break;
      case kAppend: options->append = true; break;
      case kOneFrame: options->oneFrame = true; break;
      case kYes: options->yes = true; break;
      case kQuiet: options->quiet = true; break;
      case kNoProgress: options->noProgress = true; break;
      case kStart:
        if (!AllDigits(value)) {
          *error = "--start needs a frame number, not '" + value + "'";
          return ParseOutcome::Error;
        }
        options->start = value;
        break;
      case 'o':
        if (value.empty()) {
          *error = "-o needs a report file name";
          return ParseOutcome::Error;
        }
        options->output = value;
        break;
      case kFormat:
        if (!ParseOutputFormat(value, &options->format)) {
          *error = "--format takes text, json, sarif, junit or github, not '" + value + "'";
          return ParseOutcome::Error;
        }
        break;
      case kExclude:
        if (!NonEmpty("--exclude", value, error)) return ParseOutcome::Error;
        options->excludes.push_back(value);
        break;
      case kBaseline:
        if (!NonEmpty("--baseline", value, error)) return ParseOutcome::Error;
        options->baseline = value;
        break;
      case kWriteBaseline:
        if (!NonEmpty("--write-baseline", value, error)) return ParseOutcome::Error;
        options->writeBaseline = value;
        break;
      case kIndexDir:
        if (!NonEmpty("--index-dir", value, error)) return ParseOutcome::Error;
        options->indexDir = value;
        break;
      case kReportDir:
        if (!NonEmpty("--report-dir", value, error)) return ParseOutcome::Error;
        options->reportDir = value;
        break;
      case ':': {
        // The option as written, without a value it needed.
        std::string name = word;
        if (optopt != 0 && optopt < 256) name = std::string("-") + static_cast<char>(optopt);
        *error = "option '" + name + "' needs a value";
        return ParseOutcome::Error;
      }
      default: {
        std::string name = word;
        if (optopt != 0 && optopt < 256) name = std::string("-") + static_cast<char>(optopt);
        *error = "unknown option '" + name + "'";
        return ParseOutcome::Error;
      }
    }
  }
  for (int i = optind; i < argc; ++i) options->files.push_back(argv[i]);
  if (options->files.empty()) {
    *error = "no FILE given";
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

}  // namespace app
