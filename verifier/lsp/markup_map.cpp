#include "verifier/lsp/markup_map.h"

#include <cstring>

namespace lsp {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Is(std::string_view a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != b[i]) return false;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The hotspot text the run reads: up to the next opener, at most this many
// bytes.
constexpr std::size_t kHotspotLimit = 240;
constexpr std::size_t kLabelLimit = 64;

struct Attribute {
  std::string_view name;
  std::uint32_t valueStart = 0, valueEnd = 0;
  bool hasValue = false;
};

struct Markup {
  bool instruction = false;
  std::string_view name;
  std::vector<Attribute> attributes;
  std::uint32_t start = 0, end = 0;

  const Attribute* Find(const char* attribute) const {
    for (const Attribute& a : attributes)
      if (Is(a.name, attribute)) return &a;
    return nullptr;
  }
};

// Reads a start tag or instruction whose name begins at i; stops past '>'
// (or at the text's end).
Markup ReadMarkup(std::string_view text, std::size_t open, std::size_t i, bool instruction) {
  Markup m;
  m.instruction = instruction;
  m.start = static_cast<std::uint32_t>(open);
  const std::size_t n = text.size();
  const std::size_t nameStart = i;
  while (i < n && !Blank(text[i]) && text[i] != '>' && text[i] != '<') ++i;
  m.name = text.substr(nameStart, i - nameStart);
  for (;;) {
    while (i < n && Blank(text[i])) ++i;
    if (i >= n || text[i] == '>' || text[i] == '<') break;
    Attribute a;
    const std::size_t an = i;
    while (i < n && !Blank(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '<') ++i;
    a.name = text.substr(an, i - an);
    std::size_t j = i;
    while (j < n && Blank(text[j])) ++j;
    if (j < n && text[j] == '=') {
      i = j + 1;
      while (i < n && Blank(text[i])) ++i;
      a.hasValue = true;
      if (i < n && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        a.valueStart = static_cast<std::uint32_t>(i);
        while (i < n && text[i] != quote && text[i] != '\n' && text[i] != '>') ++i;
        a.valueEnd = static_cast<std::uint32_t>(i);
        if (i < n && text[i] == quote) ++i;
      } else {
        a.valueStart = static_cast<std::uint32_t>(i);
        while (i < n && !Blank(text[i]) && text[i] != '>' && text[i] != '<') ++i;
        a.valueEnd = static_cast<std::uint32_t>(i);
      }
    }
    if (i == an) ++i;  // never stand still
    m.attributes.push_back(a);
  }
  if (i < n && text[i] == '>') ++i;
  m.end = static_cast<std::uint32_t>(i);
  return m;
}

// Which attributes of which markup the run checks, and as what.
bool KindOf(const Markup& m, std::string_view attribute, SiteKind* kind) {
  auto is = [&](const char* name) { return Is(attribute, name); };
  const std::string_view tag = m.name;
  if (m.instruction) {
    if (Is(tag, "DISPLAY")) {
      if (is("PICTURE")) return *kind = SiteKind::File, true;
      if (is("TEXT") || is("TEXTBLK")) return *kind = SiteKind::Frame, true;
    } else if (Is(tag, "PLAY") && is("SOUND")) {
      return *kind = SiteKind::File, true;
    } else if (Is(tag, "EXECUTE") && is("PROGRAM")) {
      return *kind = SiteKind::Program, true;
    }
    return false;
  }
  if (Is(tag, "FILE")) {
    if (is("STYLE") || is("DOMAIN")) return *kind = SiteKind::File, true;
    if (is("HELP") || is("INDEX")) return *kind = SiteKind::Frame, true;
  } else if (Is(tag, "FRAME")) {
    if (is("STYLE") || is("IMAGE")) return *kind = SiteKind::File, true;
    if (is("NEXT") || is("INDEX") || is("PREVIOUS")) return *kind = SiteKind::Frame, true;
  } else if (Is(tag, "GRAPHIC")) {
    if (is("BOARDNO")) return *kind = SiteKind::File, true;
  } else if (Is(tag, "BUTTON")) {
    // LINK is decided by ButtonLinkKind, from the tag's TYPE or POS.
    if (is("BITFILE")) return *kind = SiteKind::File, true;
  }
  return false;
}

// A BUTTON's LINK: a reference for the frame words and positions, a file
// for PIC and PROGRAM, nothing otherwise.
bool ButtonLinkKind(std::string_view text, const Markup& m, SiteKind* kind) {
  auto valueOf = [&](const Attribute* a) {
    return a == nullptr || !a->hasValue ? std::string_view()
                                        : text.substr(a->valueStart, a->valueEnd - a->valueStart);
  };
  if (const Attribute* type = m.Find("TYPE")) {
    const std::string_view t = valueOf(type);
    if (Is(t, "PIC") || Is(t, "PROGRAM")) return *kind = SiteKind::File, true;
    for (const char* word : {"FRAME", "NEXT", "PREV", "INDEX", "HELP"})
      if (Is(t, word)) return *kind = SiteKind::Frame, true;
    return false;
  }
  if (const Attribute* pos = m.Find("POS")) {
    const std::string_view p = valueOf(pos);
    for (const char* position : {"1", "2", "4", "5"})
      if (p == position) return *kind = SiteKind::Frame, true;
  }
  return false;
}

}  // namespace

bool SameLabel(std::string_view a, std::string_view b) {
  if (a.size() > kLabelLimit) a = a.substr(0, kLabelLimit);
  if (b.size() > kLabelLimit) b = b.substr(0, kLabelLimit);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

ReferenceSplit SplitValue(std::string_view value) {
  ReferenceSplit split;
  std::size_t rest = 0;
  if (!value.empty() && value[0] == '!') {
    const std::size_t end = value.find('!', 1);
    if (end == std::string_view::npos) {
      split.file.assign(value.substr(1));
      rest = value.size();
    } else {
      split.file.assign(value.substr(1, end - 1));
      rest = end + 1;
    }
  }
  split.frame.assign(value.substr(rest));
  split.frameOffset = static_cast<std::uint32_t>(rest);
  return split;
}

MarkupMap MapMarkup(std::string_view text) {
  MarkupMap map;
  const std::size_t n = text.size();
  int frame = 0;
  bool inHotspot = false, hotspotAction = false;
  Site hotspot;
  auto closeFrame = [&](std::uint32_t end) {
    if (!map.frames.empty() && map.frames.back().end == 0) map.frames.back().end = end;
  };
  std::size_t i = 0;
  while (i < n) {
    const void* lt = std::memchr(text.data() + i, '<', n - i);
    if (lt == nullptr) break;
    const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(lt) - text.data());
    if (text.compare(open, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", open + 4);
      i = close == std::string_view::npos ? n : close + 3;
      continue;
    }
    if (open + 1 < n && text[open + 1] == '!') {
      const std::size_t close = text.find('>', open + 2);
      i = close == std::string_view::npos ? n : close + 1;
      continue;
    }
    if (open + 1 < n && text[open + 1] == '/') {
      std::size_t j = open + 2;
      while (j < n && !Blank(text[j]) && text[j] != '>' && text[j] != '<') ++j;
      const std::string_view name = text.substr(open + 2, j - open - 2);
      const std::size_t close = text.find('>', j);
      const std::size_t end = close == std::string_view::npos ? n : close + 1;
      if (Is(name, "HOTSPOT") && inHotspot) {
        inHotspot = false;
        if (!hotspotAction) map.sites.push_back(hotspot);
      } else if (Is(name, "FRAME")) {
        closeFrame(static_cast<std::uint32_t>(end));
      }
      i = end;
      continue;
    }
    const bool instruction = open + 1 < n && text[open + 1] == '?';
    const Markup m = ReadMarkup(text, open, open + (instruction ? 2 : 1), instruction);
    i = m.end > open ? m.end : open + 1;
    if (!instruction && Is(m.name, "FRAME")) {
      closeFrame(m.start);
      FrameMark mark;
      mark.number = ++frame;
      mark.tagStart = m.start;
      mark.tagEnd = m.end;
      if (const Attribute* label = m.Find("LABEL"); label != nullptr && label->hasValue) {
        mark.hasLabel = true;
        mark.labelStart = label->valueStart;
        mark.labelEnd = label->valueEnd;
        mark.label.assign(text.substr(label->valueStart, label->valueEnd - label->valueStart));
      }
      map.frames.push_back(mark);
    }
    if (!instruction && Is(m.name, "HOTSPOT")) {
      inHotspot = true;
      hotspotAction = false;
      hotspot = Site{};
      hotspot.kind = SiteKind::Hotspot;
      hotspot.markupStart = m.start;
      hotspot.markupEnd = m.end;
      hotspot.tag = "HOTSPOT";
      hotspot.frame = frame;
      std::size_t end = m.end;
      while (end < n && text[end] != '<' && end - m.end < kHotspotLimit) ++end;
      hotspot.valueStart = m.end;
      hotspot.valueEnd = static_cast<std::uint32_t>(end);
      hotspot.value.assign(text.substr(m.end, end - m.end));
      continue;
    }
    if (!instruction && Is(m.name, "ACTION")) {
      if (inHotspot) hotspotAction = true;
      continue;
    }
    for (const Attribute& a : m.attributes) {
      if (!a.hasValue) continue;
      SiteKind kind;
      const bool checked = !instruction && Is(m.name, "BUTTON") && Is(a.name, "LINK")
                               ? ButtonLinkKind(text, m, &kind)
                               : KindOf(m, a.name, &kind);
      if (!checked) continue;
      Site site;
      site.kind = kind;
      site.markupStart = m.start;
      site.markupEnd = m.end;
      site.valueStart = a.valueStart;
      site.valueEnd = a.valueEnd;
      site.tag.assign(m.name);
      site.attribute.assign(a.name);
      site.value.assign(text.substr(a.valueStart, a.valueEnd - a.valueStart));
      site.frame = frame;
      map.sites.push_back(std::move(site));
    }
  }
  closeFrame(static_cast<std::uint32_t>(n));
  return map;
}

const Site* SiteAt(const MarkupMap& map, std::uint32_t offset) {
  for (const Site& site : map.sites)
    if (offset >= site.valueStart && offset <= site.valueEnd) return &site;
  return nullptr;
}

const FrameMark* FrameTagAt(const MarkupMap& map, std::uint32_t offset) {
  for (const FrameMark& frame : map.frames)
    if (offset >= frame.tagStart && offset < frame.tagEnd) return &frame;
  return nullptr;
}

const FrameMark* FindFrameMark(const MarkupMap& map, std::string_view reference) {
  if (!reference.empty() && reference[0] == '#') {
    int number = 0;
    std::size_t i = 1;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && number < 100000;
         ++i)
      number = number * 10 + (reference[i] - '0');
    if (i == 1 || i != reference.size()) return nullptr;
    for (const FrameMark& frame : map.frames)
      if (frame.number == number) return &frame;
    return nullptr;
  }
  for (const FrameMark& frame : map.frames)
    if (frame.hasLabel && SameLabel(frame.label, reference)) return &frame;
  return nullptr;
}

}  // namespace lsp
