// The language server's requests and notifications, dispatched one at a
// time on the thread that reads them; checks wait out the debounce and
// run between messages.
#pragma once
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "verifier/lsp/documents.h"
#include "verifier/lsp/navigation.h"

namespace lsp {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

class Server {
 public:
  // send writes one message to the client.
  explicit Server(std::function<void(const Json&)> send);

  // One message's bytes as the framing delivered them.
  void Receive(const std::string& body);
  // A header block that could not be read: answered as a parse error.
  void Malformed(const std::string& why);
  // Runs the checks whose wait is over.
  void RunDueChecks();
  // How long until the next check is due; negative when none waits.
  int MillisecondsToNextCheck() const;

  bool ExitRequested() const { return exitRequested_; }
  bool ShutdownRequested() const { return shutdownRequested_; }

 private:
  void Dispatch(const Json& message);
  void Request(const Json& id, const std::string& method, const Json& params);
  void Notification(const std::string& method, const Json& params);
  void Reply(const Json& id, Json result);
  void ReplyError(const Json& id, int code, const std::string& message, Json data = nullptr);
  void Log(int type, const std::string& text);

  Json Initialize(const Json& params);
  void Schedule(OpenDocument& doc, int delayMs);
  void ScheduleDependents(const std::string& path);
  void Check(OpenDocument& doc);

  std::function<void(const Json&)> send_;
  Documents documents_;
  Workspace workspace_{documents_};
  bool initialized_ = false;
  bool shutdownRequested_ = false;
  bool exitRequested_ = false;
  int debounceMs_ = 150;
  bool watchFiles_ = false;  // the client watches files for the server when asked
  std::map<std::string, Clock::time_point> due_;  // by URI
  // The last rename refused for references it cannot edit: asking again
  // for the very same rename goes on.
  std::string refusedRename_;
};

}  // namespace lsp
