#include "verifier/app/baseline.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/replace_file.h"
#include "platform/sys.h"
#include "verifier/app/as_unicode.h"

namespace app {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr int kVersion = 1;

bool IsKind(const std::string& kind) {
  return kind == "FILE" || kind == "FRAME" || kind == "PROGRAM";
}

// What follows "[json.exception.parse_error.101] " in the library's message.
std::string ParseErrorText(const char* what) {
  const char* close = std::strstr(what, "] ");
  return close != nullptr ? close + 2 : what;
}

bool ParseEntry(const Json& entry, BaselineKey* key, unsigned long* count, std::string* error) {
  if (!entry.is_object()) {
    *error = "is not an object";
    return false;
  }
  for (const auto& [name, value] : entry.items()) {
    if (name != "document" && name != "kind" && name != "target" && name != "frame" &&
        name != "count") {
      *error = "has an unknown member \"" + name + "\"";
      return false;
    }
  }
  std::string* fields[] = {&key->document, &key->kind, &key->target, &key->frame};
  const char* names[] = {"document", "kind", "target", "frame"};
  for (int i = 0; i < 4; ++i) {
    const auto member = entry.find(names[i]);
    if (member == entry.end() || !member->is_string()) {
      *error = std::string("needs \"") + names[i] + "\" as a string";
      return false;
    }
    *fields[i] = member->get<std::string>();
  }
  if (!IsKind(key->kind)) {
    *error = "\"kind\" must be FILE, FRAME or PROGRAM, not \"" + key->kind + "\"";
    return false;
  }
  const auto number = entry.find("count");
  if (number == entry.end() || !number->is_number_unsigned() || number->get<unsigned long>() < 1) {
    *error = "\"count\" must be a whole number of at least 1";
    return false;
  }
  *count = number->get<unsigned long>();
  return true;
}

}  // namespace

BaselineKey BaselineKeyOf(const Finding& finding) {
  BaselineKey key;
  key.document = AsUnicode(finding.relative);
  key.kind = checks::EntryKindWord(finding.kind);
  key.target = AsUnicode(finding.target);
  if (finding.inDocumentHeader)
    key.frame.clear();
  else if (finding.frame.empty())
    key.frame = "#" + std::to_string(finding.frameNumber);
  else
    key.frame = AsUnicode(finding.frame);
  return key;
}

bool ParseBaseline(const std::string& text, Baseline* baseline, std::string* error) {
  baseline->clear();
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    *error = "not JSON: " + ParseErrorText(e.what());
    return false;
  }
  if (!root.is_object()) {
    *error = "not a baseline: the top level must be an object";
    return false;
  }
  for (const auto& [name, value] : root.items()) {
    if (name != "version" && name != "entries" && name != "$schema") {
      *error = "unknown member \"" + name + "\" at the top level";
      return false;
    }
  }
  const auto version = root.find("version");
  if (version == root.end() || !version->is_number_integer() || version->get<long>() != kVersion) {
    *error = "\"version\" must be " + std::to_string(kVersion);
    return false;
  }
  const auto entries = root.find("entries");
  if (entries == root.end() || !entries->is_array()) {
    *error = "\"entries\" must be an array";
    return false;
  }
  Baseline read;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    BaselineKey key;
    unsigned long count = 0;
    std::string why;
    const std::string where = "entry " + std::to_string(i + 1) + " ";
    if (!ParseEntry((*entries)[i], &key, &count, &why)) {
      *error = where + why;
      return false;
    }
    // Two entries for one key would leave unclear which count is meant.
    if (!read.emplace(key, count).second) {
      *error = where + "repeats the key of an earlier entry";
      return false;
    }
  }
  *baseline = std::move(read);
  return true;
}

std::string BaselineText(const Baseline& baseline) {
  OrderedJson entries = OrderedJson::array();
  for (const auto& [key, count] : baseline) {
    OrderedJson entry;
    entry["document"] = key.document;
    entry["kind"] = key.kind;
    entry["target"] = key.target;
    entry["frame"] = key.frame;
    entry["count"] = count;
    entries.push_back(std::move(entry));
  }
  OrderedJson root;
  root["version"] = kVersion;
  root["entries"] = std::move(entries);
  // Keys went through AsUnicode: the text is UTF-8, the replacement never needed.
  return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

bool ReadBaselineFile(const std::string& path, Baseline* baseline, std::string* error) {
  baseline->clear();
  const int fd = win::sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  struct stat st{};
  bool ok = win::sys::Fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    win::sys::Close(fd);
    *error = path + ": not a regular file";
    return false;
  }
  char buffer[65536];
  while (ok) {
    const long got = win::sys::ReadFully(fd, buffer, sizeof buffer);
    if (got < 0) ok = false;
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    if (got < static_cast<long>(sizeof buffer)) break;
  }
  const int saved = errno;
  win::sys::Close(fd);
  if (!ok) {
    *error = path + ": " + std::strerror(saved);
    return false;
  }
  std::string why;
  if (!ParseBaseline(text, baseline, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool WriteBaselineFile(const std::string& path, const Baseline& baseline, std::string* error) {
  const std::string text = BaselineText(baseline);
  win::ReplaceOptions options;
  options.followLink = true;  // a baseline linked into place stays linked
  options.flush = true;
  if (win::ReplaceFileWith(path, options, text.data(), text.size()) == 1) return true;
  *error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

bool BaselineMatcher::Known(const BaselineKey& key) {
  const auto entry = remaining_.find(key);
  if (entry == remaining_.end() || entry->second == 0) return false;
  --entry->second;
  return true;
}

std::vector<std::pair<BaselineKey, unsigned long>> BaselineMatcher::Fixed() const {
  std::vector<std::pair<BaselineKey, unsigned long>> fixed;
  for (const auto& [key, left] : remaining_)
    if (left > 0) fixed.emplace_back(key, left);
  return fixed;
}

}  // namespace app
