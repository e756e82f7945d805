#include "verifier/app/reason_lines.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sys.h"
#include "verifier/app/settings.h"
#include "verifier/app/start_verify.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/support/support.h"

namespace app {

namespace {

std::string FromStart(const std::string& startDirectory, const std::string& full) {
  if (startDirectory.empty() || full.empty() || full[0] != '/') return full;
  const std::filesystem::path relative =
      std::filesystem::path(full).lexically_relative(startDirectory);
  if (relative.empty() || *relative.begin() == "..") return full;
  return relative.generic_string();
}

// Lower case like the other reasons ("is empty"), which follow a name.
std::string SystemReason(int error) {
  if (error == EISDIR) return "is a directory";
  return std::strerror(error != 0 ? error : EIO);
}

// A place that cannot be written as a whole: the options that take what the
// run writes elsewhere are the way out.
bool WritesRefusedThere(int error) { return error == EROFS || error == EACCES || error == EPERM; }

const char* const Elsewhere =
    " (--index-dir DIR and --report-dir DIR keep index files and reports elsewhere)";

const ExpansionFailure* UnexpandedLine(const std::string& entry) {
  for (const ExpansionFailure& failure : settings.ExpansionFailures)
    if (EqualIgnoringCase(failure.line, entry)) return &failure;
  return nullptr;
}

std::string WhyNotExpanded(const ExpansionFailure& failure) {
  const std::string variable = "$(" + failure.name + ")";
  if (failure.tooLong)
    return failure.line + ": the value of " + variable + " and the rest of the line are longer than " +
           std::to_string(DomainLineSize - 1) + " characters";
  return variable + " is not defined in [ZUVA] of " + HomeAbbreviated(win::ProfilePath());
}

// The document as the caller shows it, unless the load looked elsewhere (a
// relative entry of a domain list is found from the list's directory): then
// the name the load looked for, in the letter case of the disk.
std::string DocumentLookedFor(const ReasonContext& context, const std::string& looked) {
  if (looked.empty()) return context.document;
  std::string resolved = win::ResolvePath(looked.c_str());
  if (resolved.empty()) resolved = looked;
  const std::string shown = context.document.empty() || context.document[0] == '/'
                                ? context.document
                                : context.startDirectory + "/" + context.document;
  if (EqualIgnoringCase(resolved, shown)) return context.document;
  return FromStart(context.startDirectory, resolved);
}

std::string WhyNotLoaded(const ReasonContext& context) {
  const frameindex::LoadFailure& failure = frameindex::lastLoadFailure;
  const std::string document = DocumentLookedFor(context, failure.name);
  using frameindex::LoadStep;
  switch (failure.step) {
    case LoadStep::None:
      return std::string();
    case LoadStep::EnterDirectory:
    case LoadStep::Open:
    case LoadStep::Read:
      return document + ": " + SystemReason(failure.error);
    case LoadStep::Empty:
      return document + ": is empty";
    case LoadStep::TooLarge:
      return document + ": is larger than 2 GiB less one byte, the most a document may hold";
    case LoadStep::NoFrames:
      return document + ": holds no FRAME tag";
    case LoadStep::CreateDirectory:
      return "cannot create directory " + FromStart(context.startDirectory, failure.name) + ": " +
             SystemReason(failure.error);
    case LoadStep::CreateIndex: {
      std::string line = "cannot create " + FromStart(context.startDirectory, failure.name) +
                         ": " + SystemReason(failure.error);
      if (WritesRefusedThere(failure.error)) line += Elsewhere;
      return line;
    }
    case LoadStep::ReplaceRefused:
      return "cannot replace " + FromStart(context.startDirectory, failure.name) +
             ": it is read-only or not an index file" + Elsewhere;
  }
  return std::string();
}

}  // namespace

std::string HomeAbbreviated(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return path;
  std::string prefix = home;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix.size() < 2 || path.compare(0, prefix.size(), prefix) != 0) return path;
  if (path.size() > prefix.size() && path[prefix.size()] != '/') return path;
  return "~" + path.substr(prefix.size());
}

std::string ReasonLine(const ReasonContext& context) {
  switch (run.LastResult) {
    case RunResult::LoadFailed: {
      if (const ExpansionFailure* failure = UnexpandedLine(context.entry))
        return WhyNotExpanded(*failure);
      return WhyNotLoaded(context);
    }
    case RunResult::ReloadFailed: {
      const std::string why = WhyNotLoaded(context);
      return why.empty() ? std::string() : "loading again: " + why;
    }
    case RunResult::ReportNotOpened: {
      // A FIFO nobody reads is named as given: it is the user's own device.
      if (run.ReportOpenError == ENXIO)
        return run.OutputName + ": nothing is reading this FIFO; start its reader first";
      std::string line = "cannot create " + FromStart(context.startDirectory, run.OutputName) +
                         ": " + SystemReason(run.ReportOpenError);
      if (WritesRefusedThere(run.ReportOpenError)) line += Elsewhere;
      return line;
    }
    case RunResult::InvalidStart: {
      const int frames = frameindex::frameIndex.FrameCount;
      if (frames <= 0) return context.document + ": holds no frame to start on";
      return context.document + ": the start frame must be a number from 1 to " +
             std::to_string(frames);
    }
    case RunResult::OverwriteRefused:
      return FromStart(context.startDirectory, run.OutputName) +
             ": exists and was not overwritten (--yes answers Yes, --append adds to it)";
    default:  // completed, interrupted, or a box that gave the reason itself
      return std::string();
  }
}

std::string WinIniLine() {
  const std::string path = win::ProfilePath();
  struct stat st;
  if (win::sys::Stat(path.c_str(), &st) == 0)
    return "the WIN.INI read was " + HomeAbbreviated(path);
  const char* from = std::getenv("WININI") != nullptr && *std::getenv("WININI") != '\0'
                         ? " (named by WININI)"
                         : " (set WININI to name another)";
  return "no WIN.INI was found; it was looked for at " + HomeAbbreviated(path) + from;
}

std::string SetupLine() {
  const std::string path = win::ProfilePath();
  struct stat st;
  if (win::sys::Stat(path.c_str(), &st) != 0)
    return "zuva-setup writes a starter WIN.INI there; see zuva-setup(1)";
  // A ZUVA section that is there but too long is the user's own setting:
  // a starter section would not mend it.
  if (win::ProfileSectionKeys("ZUVA").empty() && win::ProfileSectionKeys("KOLBRIN").empty())
    return "it has no [ZUVA] section: zuva-setup --print shows a starter one to add";
  return std::string();
}

namespace {

void Say(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "xrefscan: %s\n", line.c_str());
}

}  // namespace

void PrintReasonLine(const ReasonContext& context) {
  const std::string line = ReasonLine(context);
  if (!line.empty()) Say(line);
}

void PrintStartupReason() {
  if (!settings.StartupFailed) return;
  Say(WinIniLine());
  const std::string setup = SetupLine();
  if (!setup.empty()) Say(setup);
}

}  // namespace app
