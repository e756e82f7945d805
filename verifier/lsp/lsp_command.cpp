#include "verifier/lsp/lsp_command.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "verifier/frameindex/frameindex.h"
#include "verifier/lsp/message_framing.h"
#include "verifier/lsp/server.h"

namespace lsp {

namespace {

constexpr const char* kUsage =
    "usage: xrefscan lsp [--stdio]\n"
    "  The language server for IDE documents, on standard input and output:\n"
    "  broken references as diagnostics while a document is written, go to\n"
    "  definition, completion of frame labels and file names, hover, document\n"
    "  symbols, find references and rename of a frame label. It writes no\n"
    "  report, no index file and no message box.\n";

// Waits until the input has bytes or the next check is due. False when the
// wait itself failed.
bool WaitForInput(int timeoutMs, bool* readable) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int ready = poll(&input, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    *readable = ready > 0;
    return true;
  }
}

}  // namespace

int RunLspCommand(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs("xrefscan " ZUVA_VERSION "\n", stdout);
      return 0;
    }
    // Clients that start every server with --stdio are welcome.
    if (arg == "--stdio") continue;
    std::fprintf(stderr, "xrefscan lsp: unknown option '%s'\nTry 'xrefscan lsp --help'.\n",
                 arg.c_str());
    return 2;
  }
  // A client that goes away must not end the server with a signal halfway
  // through a message; the failed write is seen instead.
  std::signal(SIGPIPE, SIG_IGN);
  if (!frameindex::InitFrameIndex()) {
    std::fputs("xrefscan lsp: no memory for the frame index\n", stderr);
    return 1;
  }
  bool outputFailed = false;
  Server server([&outputFailed](const Json& message) {
    if (outputFailed) return;
    if (!WriteMessage(STDOUT_FILENO, message.dump(-1, ' ', false, Json::error_handler_t::replace)))
      outputFailed = true;
  });
  MessageReader reader(STDIN_FILENO);
  while (!server.ExitRequested() && !outputFailed) {
    bool readable = reader.Buffered();
    if (!readable && !WaitForInput(server.MillisecondsToNextCheck(), &readable)) break;
    if (!readable) {
      server.RunDueChecks();
      continue;
    }
    std::string body, error;
    const ReadOutcome outcome = reader.Next(&body, &error);
    if (outcome == ReadOutcome::End) break;
    if (outcome == ReadOutcome::Malformed)
      server.Malformed(error);
    else
      server.Receive(body);
    // Checks whose wait is over run between messages, so that a client
    // that never pauses still gets its diagnostics.
    if (!reader.Buffered()) server.RunDueChecks();
  }
  return server.ExitRequested() && server.ShutdownRequested() ? 0 : 1;
}

}  // namespace lsp
