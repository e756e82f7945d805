#include "verifier/app/batch_options.h"

#include "platform/command_line.h"

namespace app {

const char* const VerifyUsage =
    "usage: xrefscan verify [OPTION]... FILE...\n"
    "\n"
    "Verifies every link of the IDE documents named, as the verify dialog's\n"
    "Start Verify does, and writes the report (by default the document's name\n"
    "with the extension .LNK, beside it). A FILE ending in .lst is a domain\n"
    "list: each of its lines names a document. A FILE given twice in a row is\n"
    "verified again (with --one-frame: the next frame).\n"
    "\n"
    "The dialog's controls:\n"
    "  --all-messages        Report All Messages (default: Report Errors Only)\n"
    "  --append              Append To Output File\n"
    "  --one-frame           Verify One Frame (turns on Append, as the dialog does)\n"
    "  --start N             Start On Frame # (default 1)\n"
    "  -o REPORT             the report file (default: the name the dialog\n"
    "                        proposes; with Append on, later documents go on in\n"
    "                        the report already named, as in the dialog)\n"
    "  --yes                 replace an existing report (otherwise it is kept\n"
    "                        and that run is not done)\n"
    "\n"
    "What fails the job:\n"
    "  --exclude PATTERN     a reference whose target matches the glob (ignoring\n"
    "                        case, either separator; '*' crosses separators) is\n"
    "                        still reported but fails nothing; repeatable\n"
    "  --baseline FILE       NOT FOUND verdicts listed in FILE are known and fail\n"
    "                        nothing; one more than it counts is new\n"
    "  --write-baseline FILE write the NOT FOUND verdicts of this command to FILE\n"
    "\n"
    "Where files go:\n"
    "  --index-dir DIR       keep frame index files under DIR (DIR plus the\n"
    "                        document's absolute path), not beside the documents\n"
    "  --report-dir DIR      the same for the reports proposed by default\n"
    "\n"
    "Running:\n"
    "  --jobs N              verify up to N documents side by side, in N processes\n"
    "                        (default: one a core, at most 16); what is written,\n"
    "                        shown and reported is as with --jobs 1, in order\n"
    "  --watch               after the run, watch the documents, the domain lists,\n"
    "                        WIN.INI and every file they name; verify again the\n"
    "                        documents a change concerns and print the verdicts\n"
    "                        that appeared and went away (needs --yes or --append;\n"
    "                        Ctrl-C ends it)\n"
    "\n"
    "Output:\n"
    "  --format FORMAT       what standard output carries: text (default), json,\n"
    "                        sarif, junit, github or html (one page: the map of\n"
    "                        the set and a table of what was not found)\n"
    "  --unreachable         warn of every frame that no chain of frame references\n"
    "                        reaches from frame 1 or a document header of any\n"
    "                        document of the set\n"
    "  --quiet               leave out the status boxes and the progress line\n"
    "                        (never an error, nor the summary's failures)\n"
    "  --no-progress         no progress line (drawn only on a terminal whose\n"
    "                        TERM is not dumb)\n"
    "  --line-buffered       write standard output a line at a time also into a\n"
    "                        regular file (always so to a terminal or a pipe)\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "Standard output in text: one line per reference not found, and the markup\n"
    "warnings,\n"
    "  FILE:LINE:COLUMN: error: NOT FOUND: KIND 'VALUE' (TAG ATTRIBUTE, frame 'LABEL')\n"
    "  FILE:LINE:COLUMN: warning: W0004 ...\n"
    "Message boxes go to standard error as \"CAPTION: TEXT\", and a summary ends\n"
    "every command there.\n"
    "Exit status: 0 every reference found, excluded or known from the baseline;\n"
    "2 some other reference not found; 1 a run could not be done, bad\n"
    "arguments, no document at all, or an unrecoverable markup error; 130 or\n"
    "143 interrupted by SIGINT or SIGTERM.\n";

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
    case OutputFormat::Html: return "html";
  }
  return "text";
}

bool ParseOutputFormat(const std::string& name, OutputFormat* format) {
  for (OutputFormat f : {OutputFormat::Text, OutputFormat::Json, OutputFormat::Sarif,
                         OutputFormat::Junit, OutputFormat::Github, OutputFormat::Html}) {
    if (name == OutputFormatName(f)) {
      *format = f;
      return true;
    }
  }
  return false;
}

namespace {

enum OptionId : int {
  kAllMessages,
  kAppend,
  kOneFrame,
  kStart,
  kOutput,
  kYes,
  kFormat,
  kExclude,
  kBaseline,
  kWriteBaseline,
  kIndexDir,
  kReportDir,
  kQuiet,
  kNoProgress,
  kLineBuffered,
  kJobs,
  kUnreachable,
  kWatch,
  kHelp,
  kVersion,
};

const std::vector<win::CommandOption> kOptions = {
    {kAllMessages, "all-messages", 0, false},
    {kAppend, "append", 0, false},
    {kOneFrame, "one-frame", 0, false},
    {kStart, "start", 0, true},
    {kOutput, nullptr, 'o', true},
    {kYes, "yes", 0, false},
    {kFormat, "format", 0, true},
    {kExclude, "exclude", 0, true},
    {kBaseline, "baseline", 0, true},
    {kWriteBaseline, "write-baseline", 0, true},
    {kIndexDir, "index-dir", 0, true},
    {kReportDir, "report-dir", 0, true},
    {kQuiet, "quiet", 0, false},
    {kNoProgress, "no-progress", 0, false},
    {kLineBuffered, "line-buffered", 0, false},
    {kJobs, "jobs", 0, true},
    {kUnreachable, "unreachable", 0, false},
    {kWatch, "watch", 0, false},
    {kHelp, "help", 'h', false},
    {kVersion, "version", 0, false},
};

// A value that must name something: what it names, for the message.
bool Named(const win::GivenOption& given, const char* what, std::string* error) {
  if (!given.value.empty()) return true;
  *error = "option '" + given.shown + "' takes " + what + ", not an empty one";
  return false;
}

}  // namespace

ParseOutcome ParseVerifyArguments(const std::vector<std::string>& args, VerifyOptions* options,
                                  std::string* error) {
  win::CommandLine line;
  if (!win::ReadCommandLine(args, kOptions, &line, error)) return ParseOutcome::Error;
  // --help and --version answer wherever they stand, before any mistake.
  for (const win::GivenOption& given : line.options) {
    if (given.id == kHelp) return ParseOutcome::Help;
    if (given.id == kVersion) return ParseOutcome::Version;
  }
  for (const win::GivenOption& given : line.options) {
    const std::string& value = given.value;
    switch (given.id) {
      case kAllMessages: options->allMessages = true; break;
      case kAppend: options->append = true; break;
      case kOneFrame: options->oneFrame = true; break;
      case kYes: options->yes = true; break;
      case kQuiet: options->quiet = true; break;
      case kNoProgress: options->noProgress = true; break;
      case kLineBuffered: options->lineBuffered = true; break;
      case kUnreachable: options->unreachable = true; break;
      case kWatch: options->watch = true; break;
      case kJobs:
        // More processes than this gain nothing on any machine and only
        // take memory.
        if (!AllDigits(value) || value.size() > 3 || std::stoi(value) < 1 || std::stoi(value) > 256) {
          *error = "option '--jobs' takes a number of processes from 1 to 256, not '" + value + "'";
          return ParseOutcome::Error;
        }
        options->jobs = std::stoi(value);
        break;
      case kStart:
        if (!AllDigits(value)) {
          *error = "option '--start' takes a frame number, not '" + value + "'";
          return ParseOutcome::Error;
        }
        options->start = value;
        break;
      case kOutput:
        if (!Named(given, "a report file name", error)) return ParseOutcome::Error;
        options->output = value;
        break;
      case kFormat:
        if (!ParseOutputFormat(value, &options->format)) {
          *error = "option '--format' takes text, json, sarif, junit, github or html, not '" +
                   value + "'";
          return ParseOutcome::Error;
        }
        break;
      case kExclude:
        if (!Named(given, "a pattern", error)) return ParseOutcome::Error;
        options->excludes.push_back(value);
        break;
      case kBaseline:
        if (!Named(given, "a file name", error)) return ParseOutcome::Error;
        options->baseline = value;
        break;
      case kWriteBaseline:
        if (!Named(given, "a file name", error)) return ParseOutcome::Error;
        options->writeBaseline = value;
        break;
      case kIndexDir:
        if (!Named(given, "a directory", error)) return ParseOutcome::Error;
        options->indexDir = value;
        break;
      case kReportDir:
        if (!Named(given, "a directory", error)) return ParseOutcome::Error;
        options->reportDir = value;
        break;
    }
  }
  options->files = line.operands;
  if (options->files.empty()) {
    *error = "no FILE given";
    return ParseOutcome::Error;
  }
  // Every verification after the first would meet the overwrite question.
  if (options->watch && !options->yes && !options->append) {
    *error = "option '--watch' needs --yes or --append: each new verification writes the reports again";
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

}  // namespace app
