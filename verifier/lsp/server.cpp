#include "verifier/lsp/server.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/dialog.h"
#include "platform/dialog/batch/batch_frontend.h"
#include "platform/profile.h"
#include "verifier/app/settings.h"
#include "verifier/lsp/check_document.h"
#include "verifier/lsp/markup_map.h"
#include "verifier/lsp/text_positions.h"

namespace lsp {

namespace {

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

const Json kNull;

constexpr int kLogError = 1, kLogWarning = 2, kLogInfo = 3, kLogPlain = 4;

// A parameter of the wrong shape: answered as invalid params.
struct BadParams {
  std::string why;
};

const Json& Member(const Json& object, const char* name) {
  if (!object.is_object() || !object.contains(name))
    throw BadParams{std::string("missing ") + name};
  return object.at(name);
}

std::string StringMember(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_string()) throw BadParams{std::string(name) + " is not a string"};
  return value.get<std::string>();
}

std::uint32_t UnsignedMember(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_number_integer() || value.get<long long>() < 0)
    throw BadParams{std::string(name) + " is not a non-negative integer"};
  return static_cast<std::uint32_t>(std::min<long long>(value.get<long long>(), 0xffffffffll));
}

Position PositionOf(const Json& object) {
  const Json& position = Member(object, "position");
  return Position{UnsignedMember(position, "line"), UnsignedMember(position, "character")};
}

Json PositionJson(Position p) { return Json{{"line", p.line}, {"character", p.character}}; }

Json RangeJson(const TextPositions& positions, std::uint32_t start, std::uint32_t end) {
  return Json{{"start", PositionJson(positions.At(start))},
              {"end", PositionJson(positions.At(end))}};
}

// Where the markup that begins at offset ends: past its '>', or at the end
// of its line when it has none.
std::uint32_t MarkupEnd(const std::string& text, std::uint32_t offset) {
  if (offset >= text.size()) return static_cast<std::uint32_t>(text.size());
  const std::size_t close = text.find('>', offset);
  const std::size_t line = text.find('\n', offset);
  if (close != std::string::npos && close - offset < 65536)
    return static_cast<std::uint32_t>(close + 1);
  return static_cast<std::uint32_t>(line == std::string::npos ? text.size() : line);
}

// Start-up boxes (a bad WIN.INI) become log lines.
class LogFrontEnd : public win::BatchFrontEnd {
 public:
  explicit LogFrontEnd(std::vector<std::string>* lines) : BatchFrontEnd(nullptr), lines_(lines) {}
  int ShowMessageBox(win::HWND, const std::string& text, const std::string& caption,
                     win::UINT type) override {
    lines_->push_back(caption + ": " + text);
    return win::DefaultBoxAnswer(type, false);
  }

 private:
  std::vector<std::string>* lines_;
};

}  // namespace

Server::Server(std::function<void(const Json&)> send) : send_(std::move(send)) {}

void Server::Reply(const Json& id, Json result) {
  send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::ReplyError(const Json& id, int code, const std::string& message, Json data) {
  Json error{{"code", code}, {"message", message}};
  if (!data.is_null()) error["data"] = std::move(data);
  send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}});
}

void Server::Log(int type, const std::string& text) {
  send_(Json{{"jsonrpc", "2.0"},
             {"method", "window/logMessage"},
             {"params", {{"type", type}, {"message", text}}}});
}

void Server::Malformed(const std::string& why) {
  ReplyError(nullptr, kParseError, "malformed message: " + why);
}

void Server::Receive(const std::string& body) {
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    ReplyError(nullptr, kParseError, "the message is not JSON");
    return;
  }
  Dispatch(message);
}

void Server::Dispatch(const Json& message) {
  const bool hasId = message.is_object() && message.contains("id");
  const Json id = hasId ? message.at("id") : Json(nullptr);
  if (!message.is_object() ||
      (hasId && !id.is_string() && !id.is_number_integer() && !id.is_null())) {
    ReplyError(nullptr, kInvalidRequest, "a message is an object with a string or integer id");
    return;
  }
  if (!message.contains("method")) {
    // An answer to something the server asked: it asks nothing it waits for.
    if (message.contains("result") || message.contains("error")) return;
    ReplyError(id, kInvalidRequest, "the message has no method");
    return;
  }
  if (!message.at("method").is_string()) {
    ReplyError(id, kInvalidRequest, "the method is not a string");
    return;
  }
  const std::string method = message.at("method").get<std::string>();
  const Json params = message.contains("params") ? message.at("params") : Json::object();
  try {
    if (hasId)
      Request(id, method, params);
    else
      Notification(method, params);
  } catch (const BadParams& bad) {
    if (hasId)
      ReplyError(id, kInvalidParams, method + ": " + bad.why);
    else
      Log(kLogError, method + ": " + bad.why);
  } catch (const Json::exception& error) {
    if (hasId)
      ReplyError(id, kInvalidParams, method + ": " + error.what());
    else
      Log(kLogError, method + ": " + error.what());
  } catch (const std::exception& error) {
    if (hasId)
      ReplyError(id, kInternalError, method + ": " + error.what());
    else
      Log(kLogError, method + ": " + error.what());
  }
}

Json Server::Initialize(const Json& params) {
  std::string root;
  if (params.contains("workspaceFolders") && params.at("workspaceFolders").is_array() &&
      !params.at("workspaceFolders").empty())
    root = PathFromUri(StringMember(params.at("workspaceFolders").at(0), "uri"));
  else if (params.contains("rootUri") && params.at("rootUri").is_string())
    root = PathFromUri(params.at("rootUri").get<std::string>());
  else if (params.contains("rootPath") && params.at("rootPath").is_string())
    root = params.at("rootPath").get<std::string>();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const Json* at = &params;
  for (const char* step :
       {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"}) {
    if (!at->is_object() || !at->contains(step)) {
      at = &kNull;
      break;
    }
    at = &at->at(step);
  }
  watchFiles_ = at->is_boolean() && at->get<bool>();
  workspace_.SetRoot(root);
  if (params.contains("initializationOptions") && params.at("initializationOptions").is_object()) {
    const Json& options = params.at("initializationOptions");
    if (options.contains("debounceMs") && options.at("debounceMs").is_number_integer())
      debounceMs_ = std::clamp(options.at("debounceMs").get<int>(), 0, 200);
  }
  // ApplDir (messages.err) and the $(NAME) values of domain lists. The
  // older section is left for a verification to move: the server writes
  // nothing.
  std::vector<std::string> boxes;
  {
    LogFrontEnd frontEnd(&boxes);
    win::FrontEnd* previous = win::SetFrontEnd(&frontEnd);
    if (!win::ProfileSectionKeys("ZUVA").empty())
      app::LoadSettings();
    else
      boxes.push_back(
          "ZUVA section in Win.INI does not exist! (markup warnings are shown by code)");
    win::SetFrontEnd(previous);
  }
  for (const std::string& box : boxes) Log(kLogWarning, box);

  Json capabilities = {
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", true}}}}},
      {"definitionProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"!", "\"", "'", "/", "\\"}}}},
      {"documentSymbolProvider", true},
      {"referencesProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
  };
  // Only an initialize that was answered with the capabilities counts.
  initialized_ = true;
  return Json{{"capabilities", capabilities},
              {"serverInfo", {{"name", "xrefscan"}, {"version", ZUVA_VERSION}}}};
}

void Server::Request(const Json& id, const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (initialized_) {
      ReplyError(id, kInvalidRequest, "initialize was sent already");
      return;
    }
    Reply(id, Initialize(params));
    return;
  }
  if (!initialized_) {
    ReplyError(id, kServerNotInitialized, "the server is not initialized");
    return;
  }
  if (shutdownRequested_) {
    ReplyError(id, kInvalidRequest, "the server is shutting down");
    return;
  }
  if (method == "shutdown") {
    shutdownRequested_ = true;
    Reply(id, nullptr);
    return;
  }

  const bool positional = method == "textDocument/definition" || method == "textDocument/hover" ||
                          method == "textDocument/completion" ||
                          method == "textDocument/references" || method == "textDocument/rename" ||
                          method == "textDocument/prepareRename";
  if (!positional && method != "textDocument/documentSymbol") {
    ReplyError(id, kMethodNotFound, "no such method: " + method);
    return;
  }
  const std::string uri = StringMember(Member(params, "textDocument"), "uri");
  OpenDocument* doc = documents_.Find(uri);
  std::string path = doc != nullptr ? doc->path : PathFromUri(uri);
  std::string text;
  if (path.empty() || !documents_.Text(path, &text)) {
    ReplyError(id, kRequestFailed, "the document cannot be read: " + uri);
    return;
  }
  const TextPositions positions(text);
  const std::uint32_t offset = positional ? positions.Offset(PositionOf(params)) : 0;

  // Ranges in another document are counted in its own text.
  auto location = [this](const Place& place) {
    std::string other;
    documents_.Text(place.path, &other);
    const TextPositions at(other);
    return Json{{"uri", UriFromPath(place.path)}, {"range", RangeJson(at, place.start, place.end)}};
  };

  if (method == "textDocument/definition") {
    const std::optional<Place> place = workspace_.Definition(path, offset);
    Reply(id, place ? location(*place) : Json(nullptr));
  } else if (method == "textDocument/hover") {
    const std::string hover = workspace_.Hover(path, offset);
    Reply(id, hover.empty() ? Json(nullptr)
                            : Json{{"contents", {{"kind", "markdown"}, {"value", hover}}}});
  } else if (method == "textDocument/completion") {
    Json items = Json::array();
    for (const CompletionEntry& entry : workspace_.Complete(path, offset)) {
      items.push_back({{"label", entry.label},
                       {"kind", entry.frame       ? 18
                                : entry.directory ? 19
                                                  : 17},
                       {"detail", entry.detail},
                       {"filterText", entry.label},
                       {"textEdit",
                        {{"range", RangeJson(positions, entry.replaceStart, entry.replaceEnd)},
                         {"newText", entry.label}}}});
    }
    Reply(id, Json{{"isIncomplete", false}, {"items", items}});
  } else if (method == "textDocument/documentSymbol") {
    Json symbols = Json::array();
    for (const SymbolEntry& symbol : workspace_.Symbols(path))
      symbols.push_back(
          {{"name", symbol.name},
           {"detail", symbol.detail},
           {"kind", 5},
           {"range", RangeJson(positions, symbol.start, symbol.end)},
           {"selectionRange", RangeJson(positions, symbol.selectionStart, symbol.selectionEnd)}});
    Reply(id, symbols);
  } else if (method == "textDocument/references") {
    bool declaration = false;
    if (params.contains("context") && params.at("context").is_object() &&
        params.at("context").contains("includeDeclaration"))
      declaration = params.at("context").at("includeDeclaration").get<bool>();
    Json places = Json::array();
    for (const Place& place : workspace_.References(path, offset, declaration))
      places.push_back(location(place));
    Reply(id, places);
  } else if (method == "textDocument/prepareRename") {
    const std::optional<Place> place = workspace_.RenameRange(path, offset);
    if (!place) {
      Reply(id, nullptr);
      return;
    }
    Reply(id, Json{{"range", RangeJson(positions, place->start, place->end)},
                   {"placeholder", text.substr(place->start, place->end - place->start)}});
  } else if (method == "textDocument/rename") {
    const std::string newName = StringMember(params, "newName");
    const RenameOutcome outcome = workspace_.Rename(path, offset, newName);
    if (outcome.refused) {
      ReplyError(id, kRequestFailed, "cannot rename: " + outcome.error);
      return;
    }
    const std::string key = uri + "\n" + std::to_string(offset) + "\n" + newName;
    const bool goOn = (params.contains("goOn") && params.at("goOn").is_boolean() &&
                       params.at("goOn").get<bool>()) ||
                      refusedRename_ == key;
    if (!outcome.uneditable.empty() && !goOn) {
      std::string message = "the rename would leave " + std::to_string(outcome.uneditable.size()) +
                            " reference(s) it cannot edit:";
      Json data = Json::array();
      for (std::size_t i = 0; i < outcome.uneditable.size(); ++i) {
        Json at = location(outcome.uneditable[i]);
        message += "\n  " + outcome.uneditable[i].path + ":" +
                   std::to_string(at["range"]["start"]["line"].get<int>() + 1) + ": " +
                   outcome.uneditableWhat[i];
        at["what"] = outcome.uneditableWhat[i];
        data.push_back(std::move(at));
      }
      message += "\nAsk for the same rename again to rename the others all the same.";
      refusedRename_ = key;
      ReplyError(id, kRequestFailed, message, Json{{"uneditable", data}});
      return;
    }
    refusedRename_.clear();
    Json left = Json::array();
    for (std::size_t i = 0; i < outcome.uneditable.size(); ++i) {
      Json place = location(outcome.uneditable[i]);
      place["what"] = outcome.uneditableWhat[i];
      left.push_back(std::move(place));
    }
    Json changes = Json::object();
    for (const TextEditEntry& edit : outcome.edits) {
      Json at = location(edit.place);
      changes[at["uri"].get<std::string>()].push_back(
          {{"range", at["range"]}, {"newText", edit.newText}});
    }
    if (!outcome.uneditable.empty()) {
      std::string message = "renamed; left as they are:";
      for (const std::string& what : outcome.uneditableWhat) message += "\n  " + what;
      send_(Json{{"jsonrpc", "2.0"},
                 {"method", "window/showMessage"},
                 {"params", {{"type", kLogWarning}, {"message", message}}}});
    }
    // What is left as it was rides along for a client that shows it;
    // others pass over a member they do not know.
    Json edit{{"changes", changes}};
    if (!left.empty()) edit["uneditable"] = std::move(left);
    Reply(id, std::move(edit));
  }
}

void Server::Notification(const std::string& method, const Json& params) {
  if (method == "exit") {
    exitRequested_ = true;
    return;
  }
  if (!initialized_ || shutdownRequested_) return;
  if (method == "initialized") {
    // A deleted picture or a file that appears changes verdicts: a client
    // that can watch files for the server is asked to.
    if (watchFiles_)
      send_(Json{{"jsonrpc", "2.0"},
                 {"id", "xrefscan-watch"},
                 {"method", "client/registerCapability"},
                 {"params",
                  {{"registrations",
                    {{{"id", "xrefscan-files"},
                      {"method", "workspace/didChangeWatchedFiles"},
                      {"registerOptions", {{"watchers", {{{"globPattern", "**/*"}}}}}}}}}}}});
    return;
  }
  if (method.rfind("$/", 0) == 0) return;
  if (method == "textDocument/didOpen") {
    const Json& item = Member(params, "textDocument");
    const long long version = item.contains("version") && item.at("version").is_number_integer()
                                  ? item.at("version").get<long long>()
                                  : 0;
    OpenDocument* doc =
        documents_.Open(StringMember(item, "uri"), StringMember(item, "text"), version);
    Schedule(*doc, 0);
    ScheduleDependents(doc->path);
  } else if (method == "textDocument/didChange") {
    const Json& item = Member(params, "textDocument");
    OpenDocument* doc = documents_.Find(StringMember(item, "uri"));
    if (doc == nullptr) return;
    if (item.contains("version") && item.at("version").is_number_integer())
      doc->version = item.at("version").get<long long>();
    const Json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) throw BadParams{"contentChanges is not an array"};
    for (const Json& change : changes) {
      const std::string replacement = StringMember(change, "text");
      if (change.contains("range")) {
        const TextPositions positions(doc->text);
        const Json& range = change.at("range");
        const std::uint32_t start =
            positions.Offset({UnsignedMember(Member(range, "start"), "line"),
                              UnsignedMember(Member(range, "start"), "character")});
        const std::uint32_t end =
            std::max(start, positions.Offset({UnsignedMember(Member(range, "end"), "line"),
                                              UnsignedMember(Member(range, "end"), "character")}));
        doc->text.replace(start, end - start, replacement);
      } else {
        doc->text = replacement;
      }
    }
    doc->dirty = true;
    ++doc->changeCount;
    Schedule(*doc, debounceMs_);
    ScheduleDependents(doc->path);
  } else if (method == "textDocument/didSave") {
    OpenDocument* doc = documents_.Find(StringMember(Member(params, "textDocument"), "uri"));
    if (doc == nullptr) return;
    if (params.contains("text") && params.at("text").is_string())
      doc->text = params.at("text").get<std::string>();
    std::string disk;
    doc->dirty = !ReadWholeFile(doc->path, &disk) || disk != doc->text;
    ++doc->changeCount;
    Schedule(*doc, 0);
    // A saved file may be one that other documents name without having
    // loaded it (it did not exist): every open document is checked again.
    for (auto& [uri, other] : documents_.All())
      if (&other != doc) Schedule(other, debounceMs_);
  } else if (method == "textDocument/didClose") {
    const std::string uri = StringMember(Member(params, "textDocument"), "uri");
    OpenDocument* doc = documents_.Find(uri);
    if (doc == nullptr) return;
    const std::string path = doc->path;
    documents_.Close(uri);
    due_.erase(uri);
    send_(Json{{"jsonrpc", "2.0"},
               {"method", "textDocument/publishDiagnostics"},
               {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}});
    // Its unsaved text no longer stands for the file.
    ScheduleDependents(path);
  } else if (method == "workspace/didChangeWatchedFiles") {
    for (auto& [uri, doc] : documents_.All()) Schedule(doc, debounceMs_);
  }
}

void Server::Schedule(OpenDocument& doc, int delayMs) {
  due_[doc.uri] = Clock::now() + std::chrono::milliseconds(delayMs);
}

void Server::ScheduleDependents(const std::string& path) {
  for (auto& [uri, doc] : documents_.All()) {
    if (doc.path == path) continue;
    for (const std::string& other : doc.others)
      if (SamePath(other, path)) {
        Schedule(doc, debounceMs_);
        break;
      }
  }
}

int Server::MillisecondsToNextCheck() const {
  if (due_.empty()) return -1;
  Clock::time_point first = Clock::time_point::max();
  for (const auto& [uri, at] : due_) first = std::min(first, at);
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  return wait < 0 ? 0 : static_cast<int>(wait);
}

void Server::RunDueChecks() {
  const Clock::time_point now = Clock::now();
  std::vector<std::string> ready;
  for (const auto& [uri, at] : due_)
    if (at <= now) ready.push_back(uri);
  for (const std::string& uri : ready) {
    due_.erase(uri);
    if (OpenDocument* doc = documents_.Find(uri)) Check(*doc);
  }
}

void Server::Check(OpenDocument& doc) {
  // A buffer that is no file ("untitled:") has no directory for its names
  // to resolve from: there is nothing to check it against.
  if (doc.path.empty()) {
    Log(kLogInfo, doc.uri + " is not a file: it is not checked");
    return;
  }
  const Clock::time_point started = Clock::now();
  Documents& documents = documents_;
  const OverlayFunction overlay = [&documents](const std::string& native) {
    frameindex::OverlayText held;
    if (OpenDocument* open = documents.FindPath(native); open != nullptr && open->dirty) {
      held.text = &open->text;
      held.version = open->changeCount;
    }
    return held;
  };
  const CheckResult result = CheckDocument(doc.path, overlay);
  doc.others = result.others;
  const TextPositions positions(doc.text);
  Json diagnostics = Json::array();
  if (!result.loaded && !result.ended)
    diagnostics.push_back({{"range", RangeJson(positions, 0, 0)},
                           {"severity", 1},
                           {"source", "xrefscan"},
                           {"message", result.failure}});
  for (const CheckFinding& finding : result.findings) {
    Json diagnostic{
        {"range", RangeJson(positions, finding.offset, MarkupEnd(doc.text, finding.offset))},
        {"severity", finding.warning && !finding.fatal ? 2 : 1},
        {"source", "xrefscan"},
        {"message", finding.message}};
    if (!finding.code.empty()) diagnostic["code"] = finding.code;
    diagnostics.push_back(std::move(diagnostic));
  }
  if (result.loaded) {
    // A label that an earlier frame has already, compared as the index
    // compares them (its first 64 characters, read in upper case), as the
    // run's boxes say.
    const MarkupMap map = MapMarkup(doc.text);
    std::set<std::string> seen;
    for (const FrameMark& frame : map.frames) {
      if (!frame.hasLabel || frame.label.empty()) continue;
      std::string key = frame.label.substr(0, 64);
      for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (seen.insert(key).second) continue;
      diagnostics.push_back({{"range", RangeJson(positions, frame.labelStart, frame.labelEnd)},
                             {"severity", 2},
                             {"source", "xrefscan"},
                             {"code", "DUPLICATE"},
                             {"message", "\"" + frame.label +
                                             "\" is a duplicate frame label. This may cause "
                                             "referencing errors."}});
    }
  }
  if (result.loaded && !result.completed && !result.failure.empty())
    Log(kLogError, doc.path + ": " + result.failure);
  for (const std::string& line : result.logs) Log(kLogWarning, line);
  const std::size_t count = diagnostics.size();
  send_(Json{
      {"jsonrpc", "2.0"},
      {"method", "textDocument/publishDiagnostics"},
      {"params",
       {{"uri", doc.uri}, {"version", doc.version}, {"diagnostics", std::move(diagnostics)}}}});
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1f", ms);
  Log(kLogPlain,
      "checked " + doc.path + " in " + figure + " ms: " + std::to_string(count) + " diagnostic(s)");
}

}  // namespace lsp
