#include "verifier/lsp/navigation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"
#include "verifier/app/settings.h"

namespace lsp {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsFolded(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Listed {
  std::string name;
  bool directory = false;
};

std::vector<Listed> ListDirectory(const std::string& directory) {
  std::vector<Listed> entries;
  const int fd = win::sys::Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return entries;
  DIR* dir = win::sys::OpenDirectory(fd);
  if (dir == nullptr) {
    win::sys::Close(fd);
    return entries;
  }
  while (dirent* entry = win::sys::ReadDirectory(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Listed listed;
    listed.name = name;
    struct stat st {};
    listed.directory =
        win::sys::Stat((directory + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back(std::move(listed));
  }
  win::sys::CloseDirectory(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return entries;
}

// The first line of a frame's text: the first line after its start tag
// that holds something besides markup and blanks.
std::string FirstLine(std::string_view text, const FrameMark& frame) {
  std::size_t i = frame.tagEnd;
  const std::size_t end = std::min<std::size_t>(frame.end, text.size());
  std::string line;
  while (i < end) {
    const char c = text[i];
    if (c == '<') {
      const std::size_t close = text.find('>', i);
      if (close == std::string_view::npos || close >= end) break;
      i = close + 1;
      continue;
    }
    if (c == '\n') {
      const std::size_t first = line.find_first_not_of(" \t\r");
      if (first != std::string::npos) {
        const std::size_t last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1);
      }
      line.clear();
    } else {
      line += c;
    }
    ++i;
  }
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::string Describe(const FrameMark& frame) {
  return frame.hasLabel && !frame.label.empty()
             ? "'" + frame.label + "' (frame " + std::to_string(frame.number) + ")"
             : "frame " + std::to_string(frame.number);
}

bool IsPictureLink(const std::string& bytes) { return bytes.compare(0, 6, "PIC1.1") == 0; }

// The frame references of a picture link file's records.
std::vector<std::string> PictureFrameLinks(const std::string& bytes) {
  std::vector<std::string> links;
  constexpr std::size_t kHeader = 256, kRecord = 611, kText = 111, kTextSize = 500;
  if (bytes.size() < kHeader) return links;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const int count = static_cast<std::int16_t>(p[136] | (p[137] << 8));
  for (int n = 0; n < count; ++n) {
    const std::size_t at = kHeader + static_cast<std::size_t>(n) * kRecord;
    if (at + kRecord > bytes.size()) break;
    const int type = p[at] | (p[at + 1] << 8);
    if (type != 3046 && type != 3048) continue;
    const char* text = bytes.data() + at + kText;
    links.emplace_back(text, strnlen(text, kTextSize));
  }
  return links;
}

}  // namespace

std::string Workspace::ResolveFrom(const std::string& docPath, const std::string& name) {
  std::string full = name;
  if (!win::names::IsAnchored(name)) full = DirectoryOf(docPath) + "/" + name;
  std::string resolved;
  if (!win::names::Resolve(full, &resolved)) return std::string();
  return resolved;
}

bool Workspace::Load(const std::string& path, std::string* text, MarkupMap* map) {
  if (!documents_.Text(path, text)) return false;
  *map = MapMarkup(*text);
  return true;
}

std::optional<Workspace::FrameTarget> Workspace::TargetAt(const std::string& path,
                                                          std::uint32_t offset,
                                                          const MarkupMap& map) {
  if (const Site* site = SiteAt(map, offset)) {
    if (site->kind == SiteKind::Hotspot) return FrameTarget{path, site->value};
    if (site->kind != SiteKind::Frame) return std::nullopt;
    const ReferenceSplit split = SplitValue(site->value);
    if (split.frame.empty()) return std::nullopt;
    return FrameTarget{split.file.empty() ? path : ResolveFrom(path, split.file), split.frame};
  }
  if (const FrameMark* frame = FrameTagAt(map, offset))
    return FrameTarget{path, frame->hasLabel && !frame->label.empty()
                                 ? frame->label
                                 : "#" + std::to_string(frame->number)};
  return std::nullopt;
}

std::optional<Place> Workspace::Definition(const std::string& path, std::uint32_t offset) {
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return std::nullopt;
  const Site* site = SiteAt(map, offset);
  if (site != nullptr && site->kind == SiteKind::File) {
    const std::string file = ResolveFrom(path, site->value);
    struct stat st {};
    if (file.empty() || win::sys::Stat(file.c_str(), &st) != 0) return std::nullopt;
    return Place{file, 0, 0};
  }
  if (site != nullptr && site->kind == SiteKind::Frame) {
    const ReferenceSplit split = SplitValue(site->value);
    if (split.frame.empty() && !split.file.empty()) {
      const std::string file = ResolveFrom(path, split.file);
      struct stat st {};
      if (file.empty() || win::sys::Stat(file.c_str(), &st) != 0) return std::nullopt;
      return Place{file, 0, 0};
    }
  }
  const std::optional<FrameTarget> target = TargetAt(path, offset, map);
  if (!target || target->path.empty()) return std::nullopt;
  std::string otherText;
  MarkupMap otherMap;
  const MarkupMap* in = &map;
  if (target->path != path) {
    if (!Load(target->path, &otherText, &otherMap)) return std::nullopt;
    in = &otherMap;
  }
  const FrameMark* frame = FindFrameMark(*in, target->frame);
  if (frame == nullptr) return std::nullopt;
  return Place{target->path, frame->tagStart, frame->tagEnd};
}

std::string Workspace::Hover(const std::string& path, std::uint32_t offset) {
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return std::string();
  const Site* site = SiteAt(map, offset);
  if (site == nullptr) return std::string();
  auto fileLine = [](const std::string& name, const std::string& resolved) {
    struct stat st {};
    if (resolved.empty() || win::sys::Stat(resolved.c_str(), &st) != 0)
      return "**not found**: file `" + name + "`";
    if (S_ISDIR(st.st_mode)) return "`" + resolved + "`: a directory";
    std::string head;
    std::string kind = "file";
    const std::size_t dot = resolved.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : resolved.substr(dot + 1);
    if (ReadWholeFile(resolved, &head, 6) && IsPictureLink(head))
      kind = "picture link file";
    else if (!ext.empty())
      kind = "." + ext + " file";
    return "`" + resolved + "`: " + kind + ", " + std::to_string(st.st_size) + " bytes";
  };
  if (site->kind == SiteKind::File) return fileLine(site->value, ResolveFrom(path, site->value));
  if (site->kind == SiteKind::Program) return "program `" + site->value + "`";
  const ReferenceSplit split = site->kind == SiteKind::Hotspot ? ReferenceSplit{"", site->value, 0}
                                                               : SplitValue(site->value);
  if (split.frame.empty()) return fileLine(split.file, ResolveFrom(path, split.file));
  const std::string holder = split.file.empty() ? path : ResolveFrom(path, split.file);
  std::string otherText;
  MarkupMap otherMap;
  if (!Load(holder, &otherText, &otherMap)) return "**not found**: document `" + split.file + "`";
  const FrameMark* frame = FindFrameMark(otherMap, split.frame);
  if (frame == nullptr)
    return "**not found**: frame `" + split.frame + "` in `" + BaseName(holder) + "`";
  const std::string first = FirstLine(otherText, *frame);
  return "frame " + Describe(*frame) + " in `" + BaseName(holder) + "`" +
         (first.empty() ? std::string() : "\n\n" + first);
}

std::vector<CompletionEntry> Workspace::Complete(const std::string& path, std::uint32_t offset) {
  std::vector<CompletionEntry> entries;
  std::string text;
  if (!documents_.Text(path, &text)) return entries;
  if (offset > text.size()) offset = static_cast<std::uint32_t>(text.size());
  // The markup the cursor stands in, read as if closed right behind it:
  // what is being typed is not closed yet.
  const std::size_t open = text.rfind('<', offset == 0 ? 0 : offset - 1);
  if (open == std::string::npos || offset - open > 4096) return entries;
  const std::string before = text.substr(open, offset - open);
  Site site;
  bool found = false;
  const char* stops = "<";  // what ends the rest of the value behind the cursor
  if (before.find('>') != std::string::npos) {
    // Text behind a start tag: a hotspot's text names a frame.
    const std::string head = before.substr(0, 8);
    if (StartsFolded(head, "<HOTSPOT") && before.find('<', 1) == std::string::npos) {
      site.kind = SiteKind::Hotspot;
      site.valueStart = static_cast<std::uint32_t>(open + before.find('>') + 1);
      found = true;
    }
  } else {
    struct Closing {
      const char* text;
      const char* stops;
    };
    for (const Closing closing :
         {Closing{"\">", "\"\n>"}, Closing{"'>", "'\n>"}, Closing{">", " \t\r\n>"}}) {
      const MarkupMap snippet = MapMarkup(before + closing.text);
      for (const Site& s : snippet.sites)
        if (s.valueEnd == before.size()) {
          site = s;
          site.valueStart += static_cast<std::uint32_t>(open);
          stops = closing.stops;
          found = true;
        }
      if (found) break;
    }
  }
  if (!found) return entries;
  const std::string typed = text.substr(site.valueStart, offset - site.valueStart);
  // A completion inside a value replaces the part behind the cursor too, up
  // to the value's end (a label) or the end of the name's component (a file).
  const std::size_t valueEnd = std::min(text.find_first_of(stops, offset), text.size());
  const auto labelEnd = static_cast<std::uint32_t>(valueEnd);
  const auto nameEnd =
      static_cast<std::uint32_t>(std::min(text.find_first_of("/\\!", offset), valueEnd));

  auto labels = [&](const std::string& holder, const std::string& prefix, std::uint32_t from) {
    std::string otherText;
    MarkupMap map;
    if (!Load(holder, &otherText, &map)) return;
    for (const FrameMark& frame : map.frames) {
      if (!frame.hasLabel || frame.label.empty() || !StartsFolded(frame.label, prefix)) continue;
      CompletionEntry entry;
      entry.label = frame.label;
      entry.detail = "frame " + std::to_string(frame.number) + " of " + BaseName(holder);
      entry.frame = true;
      entry.replaceStart = from;
      entry.replaceEnd = labelEnd;
      entries.push_back(std::move(entry));
    }
  };
  auto files = [&](const std::string& prefix, std::uint32_t from) {
    const std::size_t slash = prefix.find_last_of("/\\");
    const std::string directoryPart = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string namePart = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    const std::string directory =
        directoryPart.empty() ? DirectoryOf(path) : ResolveFrom(path, directoryPart);
    for (const Listed& listed : ListDirectory(directory)) {
      if (!StartsFolded(listed.name, namePart)) continue;
      CompletionEntry entry;
      entry.label = listed.name + (listed.directory ? "/" : "");
      entry.directory = listed.directory;
      entry.detail = listed.directory ? "directory" : "file";
      entry.replaceStart = from + static_cast<std::uint32_t>(directoryPart.size());
      entry.replaceEnd = nameEnd;
      entries.push_back(std::move(entry));
    }
  };

  if (site.kind == SiteKind::File) {
    files(typed, site.valueStart);
  } else if (site.kind == SiteKind::Hotspot) {
    labels(path, typed, site.valueStart);
  } else if (site.kind == SiteKind::Frame) {
    if (!typed.empty() && typed[0] == '!') {
      const std::size_t second = typed.find('!', 1);
      if (second == std::string::npos)
        files(typed.substr(1), site.valueStart + 1);
      else
        labels(ResolveFrom(path, typed.substr(1, second - 1)), typed.substr(second + 1),
               site.valueStart + static_cast<std::uint32_t>(second) + 1);
    } else {
      labels(path, typed, site.valueStart);
    }
  }
  return entries;
}

std::vector<SymbolEntry> Workspace::Symbols(const std::string& path) {
  std::vector<SymbolEntry> symbols;
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return symbols;
  for (const FrameMark& frame : map.frames) {
    SymbolEntry symbol;
    symbol.name =
        frame.hasLabel && !frame.label.empty() ? frame.label : "#" + std::to_string(frame.number);
    symbol.detail = "frame " + std::to_string(frame.number);
    symbol.start = frame.tagStart;
    symbol.end = std::max(frame.end, frame.tagEnd);
    symbol.selectionStart = frame.hasLabel ? frame.labelStart : frame.tagStart;
    symbol.selectionEnd = frame.hasLabel ? frame.labelEnd : frame.tagEnd;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

std::vector<std::string> Workspace::SetDocuments() {
  std::vector<std::string> set;
  auto add = [&](const std::string& path) {
    if (path.empty()) return;
    for (const std::string& known : set)
      if (SamePath(known, path)) return;
    set.push_back(path);
  };
  for (auto& [uri, doc] : documents_.All()) add(doc.path);
  if (root_.empty()) return set;
  // The domain lists of the workspace folder and of its folders, a few
  // levels down.
  std::vector<std::pair<std::string, int>> directories{{root_, 0}};
  std::size_t listed = 0;
  while (!directories.empty() && listed < 256) {
    const auto [directory, depth] = directories.back();
    directories.pop_back();
    ++listed;
    for (const Listed& entry : ListDirectory(directory)) {
      const std::string full = directory + "/" + entry.name;
      if (entry.directory) {
        if (depth < 3 && entry.name[0] != '.') directories.push_back({full, depth + 1});
        continue;
      }
      if (entry.name.size() < 4 || !StartsFolded(entry.name.substr(entry.name.size() - 4), ".lst"))
        continue;
      std::string list;
      if (!ReadWholeFile(full, &list)) continue;
      std::size_t at = 0;
      while (at < list.size()) {
        std::size_t end = list.find_first_of("\r\n", at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        if (line.size() < app::DomainLineSize) {
          char buffer[app::DomainLineSize] = {};
          std::memcpy(buffer, line.data(), line.size());
          app::ExpandDomainLine(buffer);
          line = buffer;
        }
        add(ResolveFrom(full, line));
      }
    }
  }
  return set;
}

std::vector<Place> Workspace::References(const std::string& path, std::uint32_t offset,
                                         bool includeDeclaration) {
  std::vector<Place> places;
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return places;
  const std::optional<FrameTarget> target = TargetAt(path, offset, map);
  if (!target || target->path.empty()) return places;
  std::string holderText;
  MarkupMap holderMap;
  if (!Load(target->path, &holderText, &holderMap)) return places;
  const FrameMark* frame = FindFrameMark(holderMap, target->frame);
  if (frame == nullptr) return places;
  if (includeDeclaration)
    places.push_back(frame->hasLabel ? Place{target->path, frame->labelStart, frame->labelEnd}
                                     : Place{target->path, frame->tagStart, frame->tagEnd});
  for (const std::string& doc : SetDocuments()) {
    std::string docText;
    MarkupMap docMap;
    if (!Load(doc, &docText, &docMap)) continue;
    for (const Site& site : docMap.sites) {
      if (site.kind != SiteKind::Frame && site.kind != SiteKind::Hotspot) continue;
      const ReferenceSplit split = site.kind == SiteKind::Hotspot
                                       ? ReferenceSplit{"", site.value, 0}
                                       : SplitValue(site.value);
      if (split.frame.empty()) continue;
      const std::string holder = split.file.empty() ? doc : ResolveFrom(doc, split.file);
      if (!SamePath(holder, target->path)) continue;
      if (FindFrameMark(holderMap, split.frame) != frame) continue;
      places.push_back(Place{doc, site.valueStart, site.valueEnd});
    }
  }
  return places;
}

std::optional<Place> Workspace::RenameRange(const std::string& path, std::uint32_t offset) {
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return std::nullopt;
  if (const Site* site = SiteAt(map, offset)) {
    if (site->kind == SiteKind::Hotspot) return Place{path, site->valueStart, site->valueEnd};
    if (site->kind != SiteKind::Frame) return std::nullopt;
    const ReferenceSplit split = SplitValue(site->value);
    if (split.frame.empty()) return std::nullopt;
    return Place{path, site->valueStart + split.frameOffset, site->valueEnd};
  }
  if (const FrameMark* frame = FrameTagAt(map, offset); frame != nullptr && frame->hasLabel)
    return Place{path, frame->labelStart, frame->labelEnd};
  return std::nullopt;
}

RenameOutcome Workspace::Rename(const std::string& path, std::uint32_t offset,
                                const std::string& newName) {
  RenameOutcome outcome;
  auto refuse = [&](std::string why) {
    outcome.refused = true;
    outcome.error = std::move(why);
    return outcome;
  };
  if (newName.empty() || newName.size() > 64) return refuse("a frame label has 1 to 64 characters");
  if (newName[0] == '#' || newName[0] == '!' ||
      newName.find_first_of("\"'<>\r\n\t") != std::string::npos)
    return refuse(
        "a frame label cannot start with '#' or '!' or hold quotes, '<', '>' or line breaks");
  std::string text;
  MarkupMap map;
  if (!Load(path, &text, &map)) return refuse("the document cannot be read");
  const std::optional<FrameTarget> target = TargetAt(path, offset, map);
  if (!target || target->path.empty()) return refuse("there is no frame reference or label here");
  std::string holderText;
  MarkupMap holderMap;
  if (!Load(target->path, &holderText, &holderMap))
    return refuse("the document that holds the frame cannot be read");
  const FrameMark* frame = FindFrameMark(holderMap, target->frame);
  if (frame == nullptr) return refuse("the frame '" + target->frame + "' does not exist");
  if (!frame->hasLabel || frame->label.empty()) return refuse("the frame has no label to rename");
  for (const FrameMark& other : holderMap.frames)
    if (&other != frame && other.hasLabel && SameLabel(other.label, newName))
      return refuse("the document already has a frame labelled '" + other.label + "'");
  outcome.edits.push_back({Place{target->path, frame->labelStart, frame->labelEnd}, newName});
  std::set<std::string> pictureFiles;
  for (const std::string& doc : SetDocuments()) {
    std::string docText;
    MarkupMap docMap;
    if (!Load(doc, &docText, &docMap)) continue;
    for (const Site& site : docMap.sites) {
      if (site.kind == SiteKind::File) {
        // A picture link file can name the frame too, and cannot be edited here.
        const std::string file = ResolveFrom(doc, site.value);
        if (file.empty() || !pictureFiles.insert(file).second) continue;
        std::string bytes;
        if (!ReadWholeFile(file, &bytes, 6) || !IsPictureLink(bytes) ||
            !ReadWholeFile(file, &bytes))
          continue;
        for (const std::string& link : PictureFrameLinks(bytes)) {
          const ReferenceSplit split = SplitValue(link);
          const std::string holder = split.file.empty() ? doc : ResolveFrom(doc, split.file);
          if (!SamePath(holder, target->path) || FindFrameMark(holderMap, split.frame) != frame)
            continue;
          outcome.uneditable.push_back(Place{doc, site.valueStart, site.valueEnd});
          outcome.uneditableWhat.push_back("the picture link file " + file + " names '" + link +
                                           "'");
        }
        continue;
      }
      if (site.kind != SiteKind::Frame && site.kind != SiteKind::Hotspot) continue;
      const ReferenceSplit split = site.kind == SiteKind::Hotspot
                                       ? ReferenceSplit{"", site.value, 0}
                                       : SplitValue(site.value);
      if (split.frame.empty() || split.frame[0] == '#') continue;  // a number stays right
      const std::string holder = split.file.empty() ? doc : ResolveFrom(doc, split.file);
      if (!SamePath(holder, target->path) || FindFrameMark(holderMap, split.frame) != frame)
        continue;
      if (site.kind == SiteKind::Hotspot) {
        // Its text is what the reader sees: renaming would rewrite the prose.
        outcome.uneditable.push_back(Place{doc, site.valueStart, site.valueEnd});
        outcome.uneditableWhat.push_back("a hotspot whose visible text is '" + site.value + "'");
        continue;
      }
      outcome.edits.push_back(
          {Place{doc, site.valueStart + split.frameOffset, site.valueEnd}, newName});
    }
  }
  return outcome;
}

}  // namespace lsp
