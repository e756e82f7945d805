// The language server on arbitrary documents and arbitrary message bytes.
//
// The input's first byte chooses: odd, the rest is framed input for the
// message reader and each message it gives goes to the server; even, the
// rest is a document the server opens, checks and is asked about at
// positions taken from the input (hover, definition, completion, symbols,
// references, prepare-rename and rename). Whatever the bytes, the server
// must not crash, must answer every request it is sent with exactly one
// result or error, and must leave no file in the document's directory.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "verifier/frameindex/frameindex.h"
#include "verifier/lsp/documents.h"
#include "verifier/lsp/message_framing.h"
#include "verifier/lsp/server.h"

namespace {

using Json = nlohmann::json;

struct Harness {
  std::string dir;
  std::string doc;
  std::string uri;

  Harness() {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/lsp-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    setenv("WININI", (dir + "/win.ini").c_str(), 1);
    doc = dir + "/doc.ide";
    std::ofstream(doc) << "<FILE>\n<FRAME LABEL=\"A\">\n</FRAME>\n</FILE>\n";
    std::ofstream(dir + "/other.ide") << "<FILE>\n<FRAME LABEL=\"B\">\n</FRAME>\n</FILE>\n";
    uri = lsp::UriFromPath(doc);
    if (!frameindex::InitFrameIndex()) std::abort();
  }
};

Harness& harness() {
  static Harness h;
  return h;
}

// Counts the answers to requests: each one asked must get exactly one.
struct Answers {
  int results = 0;
  void Sent(const Json& message) {
    if (message.contains("id") && !message.contains("method")) ++results;
  }
};

void CheckDirectory() {
  // The document, the one it may refer to, and nothing else: no index
  // file, no report.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(harness().dir)) {
    (void)entry;
    ++files;
  }
  if (files != 2) std::abort();
}

void AsDocument(const std::uint8_t* data, std::size_t size) {
  Answers answers;
  int asked = 0;
  lsp::Server server([&](const Json& m) { answers.Sent(m); });
  auto request = [&](const std::string& method, Json params) {
    server.Receive(
        Json{{"jsonrpc", "2.0"}, {"id", ++asked}, {"method", method}, {"params", params}}.dump());
  };
  request("initialize",
          {{"rootUri", lsp::UriFromPath(harness().dir)}, {"capabilities", Json::object()}});
  const std::string text(reinterpret_cast<const char*>(data), size);
  server.Receive(
      Json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params",
            {{"textDocument",
              {{"uri", harness().uri}, {"version", 1}, {"languageId", "ide"}, {"text", text}}}}}}
          .dump(-1, ' ', false, Json::error_handler_t::replace));
  server.RunDueChecks();
  // Positions from the input's own bytes, so that they fall on its markup.
  for (std::size_t i = 0; i + 1 < size && i < 16; i += 2) {
    const Json position{{"line", data[i] % 8}, {"character", data[i + 1] % 64}};
    const Json at{{"textDocument", {{"uri", harness().uri}}}, {"position", position}};
    for (const char* method : {"textDocument/hover", "textDocument/definition",
                               "textDocument/completion", "textDocument/prepareRename"})
      request(method, at);
    Json references = at;
    references["context"] = {{"includeDeclaration", true}};
    request("textDocument/references", references);
    Json rename = at;
    rename["newName"] = "RENAMED";
    request("textDocument/rename", rename);
  }
  request("textDocument/documentSymbol", {{"textDocument", {{"uri", harness().uri}}}});
  request("shutdown", Json());
  if (answers.results != asked) std::abort();
  CheckDirectory();
}

void AsMessages(const std::uint8_t* data, std::size_t size) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  // Small inputs fit the pipe whole; the writer end closes so the reader sees the end.
  const std::size_t room = size < 60000 ? size : 60000;
  if (write(fds[1], data, room) != static_cast<ssize_t>(room)) std::abort();
  close(fds[1]);
  lsp::Server server([](const Json&) {});
  lsp::MessageReader reader(fds[0]);
  std::string body, error;
  for (int n = 0; n < 256 && !server.ExitRequested(); ++n) {
    const lsp::ReadOutcome outcome = reader.Next(&body, &error);
    if (outcome == lsp::ReadOutcome::End) break;
    if (outcome == lsp::ReadOutcome::Malformed)
      server.Malformed(error);
    else
      server.Receive(body);
    server.RunDueChecks();
  }
  close(fds[0]);
  CheckDirectory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  harness();
  if (size == 0) return 0;
  if (data[0] & 1)
    AsMessages(data + 1, size - 1);
  else
    AsDocument(data + 1, size - 1);
  return 0;
}
