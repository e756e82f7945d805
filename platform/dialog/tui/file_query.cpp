#include "platform/dialog/tui/file_query.h"

#include <cstring>
#include <vector>

#include "platform/names.h"

namespace win::tui {
namespace {

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The first of the patterns a filter entry lists ("*.bmp;*.dib").
std::string FirstPattern(const char* entry) {
  std::string s = entry != nullptr ? entry : "";
  const std::size_t semicolon = s.find(';');
  if (semicolon != std::string::npos) s.resize(semicolon);
  return Trimmed(s);
}

// The patterns of a filter list: the second text of every pair.
std::vector<std::string> FilterPatterns(const char* filter) {
  std::vector<std::string> patterns;
  if (filter == nullptr) return patterns;
  for (const char* p = filter; *p != '\0';) {
    const char* pattern = p + std::strlen(p) + 1;
    if (*pattern == '\0') break;  // a description without its pattern ends the list
    patterns.push_back(FirstPattern(pattern));
    p = pattern + std::strlen(pattern) + 1;
  }
  return patterns;
}

std::string CustomPattern(const OPENFILENAME& ofn) {
  if (ofn.lpstrCustomFilter == nullptr || ofn.nMaxCustFilter == 0) return std::string();
  const std::size_t limit = ofn.nMaxCustFilter;
  const std::size_t description = strnlen(ofn.lpstrCustomFilter, limit);
  if (description + 1 >= limit) return std::string();
  const char* pattern = ofn.lpstrCustomFilter + description + 1;
  return FirstPattern(std::string(pattern, strnlen(pattern, limit - description - 1)).c_str());
}

std::string FilterPattern(const OPENFILENAME& ofn) {
  const std::vector<std::string> patterns = FilterPatterns(ofn.lpstrFilter);
  if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= patterns.size())
    return patterns[ofn.nFilterIndex - 1];
  if (ofn.nFilterIndex == 0) {
    const std::string custom = CustomPattern(ofn);
    if (!custom.empty()) return custom;
  }
  return patterns.empty() ? std::string() : patterns.front();
}

}  // namespace

FileQuery OpenQuery(const OPENFILENAME& ofn, const std::string& currentDir) {
  FileQuery q;
  if (ofn.lpstrInitialDir != nullptr && *ofn.lpstrInitialDir != '\0')
    q.directory.assign(ofn.lpstrInitialDir);
  else
    q.directory = currentDir;
  std::string file = ofn.lpstrFile != nullptr
                         ? std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile))
                         : std::string();
  file = Trimmed(file);
  if (HasWildcard(file)) {
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) {
      const std::string dir = file.substr(0, slash + 1);
      q.directory = names::IsAnchored(dir) ? dir : q.directory + "/" + dir;
      file = file.substr(slash + 1);
    }
    q.pattern = file;
  } else {
    q.pattern = FilterPattern(ofn);
  }
  if (q.pattern.empty()) q.pattern = "*";
  return q;
}

TypedParts SplitTyped(const std::string& typed) {
  const std::size_t slash = typed.rfind('/');
  if (slash == std::string::npos) return {std::string(), typed};
  return {typed.substr(0, slash + 1), typed.substr(slash + 1)};
}

bool IsPattern(const std::string& typed) { return HasWildcard(SplitTyped(typed).rest); }

std::string TypedPath(const std::string& directory, const std::string& typed,
                      const std::string& home) {
  if (typed.empty()) return std::string();
  std::string whole;
  if (typed == "~" || typed.starts_with("~/"))
    whole = home + "/" + typed.substr(1);
  else if (typed[0] == '/')
    whole = typed;
  else
    whole = directory + "/" + typed;

  // The steps, with "." dropped and ".." taking back the one before it.
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < whole.size();) {
    const std::size_t slash = whole.find('/', i);
    const std::size_t end = slash == std::string::npos ? whole.size() : slash;
    const std::string step = whole.substr(i, end - i);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    i = end + 1;
  }
  std::string path;
  for (const std::string& step : steps) path += "/" + step;
  const bool endsInFolder = typed.back() == '/' || typed == "~" || typed.ends_with("/.") ||
                            typed.ends_with("/..") || typed == "." || typed == "..";
  if (path.empty() || endsInFolder) path += '/';
  return path;
}

std::string CaseFoldedPattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  bool inBrackets = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (inBrackets) {
      out += c;
      if (c == ']') inBrackets = false;
      continue;
    }
    if (c == '[') {
      inBrackets = true;
      out += c;
      // "[]...]" and "[!]...]" keep their first ']' as a member.
      if (i + 1 < pattern.size() && (pattern[i + 1] == '!' || pattern[i + 1] == '^'))
        out += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
      continue;
    }
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) {
      out += c;
      continue;
    }
    const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
    const char u = upper ? c : static_cast<char>(c - 'a' + 'A');
    out += '[';
    out += l;
    out += u;
    out += ']';
  }
  return out;
}

}  // namespace win::tui
