// libFuzzer harness for the $(NAME) expansion of domain-list lines, held
// against a model written here from the rule: "$(" NAME ")" rest becomes
// NAME's value from [ZUVA] followed by rest, when the value is not empty
// and the whole fits the 67-character line; any other line stays as it is.
//
// Input: the first line (up to an LF) is the domain-list line, cut to 67
// characters and at a NUL as the list reader gives it; every further line
// "NAME<TAB>VALUE" becomes a key of the [ZUVA] section of a WIN.INI in a
// scratch directory (pairs that WIN.INI could not hold as given are left
// out, so the model knows every value).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "verifier/app/settings.h"

namespace {

const std::string& ScratchIni() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zuva-domain-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::string p = std::string(pattern) + "/win.ini";
    setenv("WININI", p.c_str(), 1);
    return p;
  }();
  return path;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool HoldsAsGiven(std::string_view name, std::string_view value) {
  if (name.empty() || Blank(name.front()) || Blank(name.back())) return false;
  if (name.find_first_of("=\r\n\0", 0, 4) != std::string_view::npos) return false;
  if (name.front() == '[' || name.front() == ';') return false;
  if (value.find_first_of("\r\n\0", 0, 3) != std::string_view::npos) return false;
  if (!value.empty() && (Blank(value.front()) || Blank(value.back()))) return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return false;
  return true;
}

std::string Fold(std::string_view s) {
  std::string f(s);
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return f;
}

// The model: what the line becomes and the length returned.
std::pair<std::string, int> Expand(const std::string& line,
                                   const std::vector<std::pair<std::string, std::string>>& keys) {
  if (line.empty() || line[0] != '$') return {line, 0};
  std::size_t p = line.size() > 1 ? 2 : 1;
  const std::size_t close = line.find(')', p);
  const std::size_t nameEnd = close == std::string::npos ? line.size() : close;
  std::string_view name = std::string_view(line).substr(p, nameEnd - p);
  const std::string rest = close == std::string::npos ? std::string() : line.substr(close + 1);
  if (name.empty()) return {line, 0};
  // WIN.INI trims the name asked for and matches it ignoring ASCII case;
  // the first of duplicate keys counts.
  while (!name.empty() && Blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
  std::string value;
  for (const auto& [key, v] : keys) {
    if (Fold(key) == Fold(name)) {
      value = v;
      break;
    }
  }
  if (value.empty() || value.size() + rest.size() > 67) return {line, 0};
  return {value + rest, static_cast<int>(value.size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t at = input.find('\n');
  std::string line = input.substr(0, at);
  line = line.substr(0, line.find('\0')).substr(0, 67);

  std::vector<std::pair<std::string, std::string>> keys;
  std::string ini = "[ZUVA]\n";
  while (at != std::string::npos) {
    const std::size_t start = at + 1;
    at = input.find('\n', start);
    const std::string pair = input.substr(start, at == std::string::npos ? at : at - start);
    const std::size_t tab = pair.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = pair.substr(0, tab), value = pair.substr(tab + 1);
    if (!HoldsAsGiven(name, value)) continue;
    keys.emplace_back(name, value);
    ini += name + "=" + value + "\n";
  }

  win::sys::Reset();
  win::ReloadDriveMap();
  win::FlushNameCache();
  {
    std::ofstream out(ScratchIni(), std::ios::binary | std::ios::trunc);
    out << ini;
  }

  std::vector<char> buffer(app::DomainLineSize, '\0');
  std::memcpy(buffer.data(), line.c_str(), line.size() + 1);
  const int got = app::ExpandDomainLine(buffer.data());
  const auto [expected, length] = Expand(line, keys);
  if (got != length || std::string(buffer.data()) != expected) {
    std::fprintf(stderr, "line \"%s\": got %d \"%s\", the model says %d \"%s\"\n", line.c_str(),
                 got, buffer.data(), length, expected.c_str());
    std::abort();
  }
  return 0;
}
