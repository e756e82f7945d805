// libFuzzer harness for WIN.INI: the file is parsed, one edit is made
// through the profile calls (set a key, remove a key, remove a section, or
// move KOLBRIN into ZUVA) and the file is read back from the disk.
//
// Input: byte 0 the edit; byte 1 the section name's length, byte 2 the
// key's, byte 3 the value's; then those names (cut at a NUL, as a C caller
// passes them) and the rest is WIN.INI. For the move, byte 1 odd puts a
// [KOLBRIN] header in front, so that the move has something to do.
//
// Invariants: an edit reported done reads back (the value, or the key or
// section gone); every line it does not change keeps its bytes and its
// line end, in order; every other key keeps its value; an edit refused
// leaves the file byte for byte as it was. No line holds a line end.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/profile.h"
#include "platform/sys.h"

namespace {

using win::ini::Document;
using win::ini::Line;
using win::ini::LineKind;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

const std::string& ScratchIni() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zuva-profile-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::string p = std::string(pattern) + "/win.ini";
    setenv("WININI", p.c_str(), 1);
    return p;
  }();
  return path;
}

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string_view Raw(const Document& doc, std::size_t i) {
  const Line& l = doc.lines[i];
  std::string_view raw = std::string_view(doc.text).substr(l.start, l.length + l.endLength);
  // A byte order mark belongs to the file, not to the line that follows it.
  if (l.start == 0 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
  return raw;
}

std::string_view Content(const Document& doc, std::size_t i) {
  std::string_view raw = Raw(doc, i);
  return raw.substr(0, raw.size() - doc.lines[i].endLength);
}

void CheckLines(const Document& doc) {
  std::size_t at = 0;
  for (const Line& l : doc.lines) {
    Check(l.start == at, "lines cover the text without gaps");
    std::string_view body = std::string_view(doc.text).substr(l.start, l.length);
    Check(body.find_first_of("\r\n") == std::string_view::npos, "a line holds no line end");
    at = l.start + l.length + l.endLength;
  }
  Check(at == doc.text.size(), "lines cover the whole text");
}

bool Folds(std::string_view a, std::string_view b) { return win::ini::EqualsIgnoreCase(a, b); }

// Index of the section header a line belongs to, or -1 before the first.
std::vector<long> Owners(const Document& doc) {
  std::vector<long> owner(doc.lines.size(), -1);
  long current = -1;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    if (doc.lines[i].kind == LineKind::Section) current = static_cast<long>(i);
    owner[i] = current;
  }
  return owner;
}

// Every line of `before` not in `changed` appears in `after`, in order,
// with its bytes and line end (a last line without an end may gain one).
void CheckKeptLines(const Document& before, const Document& after,
                    const std::vector<bool>& changed) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < before.lines.size(); ++i) {
    if (changed[i]) continue;
    const bool open = before.lines[i].endLength == 0;
    while (j < after.lines.size() &&
           !(open ? Content(after, j) == Content(before, i) : Raw(after, j) == Raw(before, i)))
      ++j;
    Check(j < after.lines.size(), "an unchanged line keeps its bytes and its place");
    ++j;
  }
}

// Every key of every section but `skip` (and `alsoSkip`) keeps its value.
void CheckOtherValues(const Document& before, const Document& after, std::string_view skip,
                      std::string_view alsoSkip, std::string_view skipKey) {
  for (std::string_view section : win::ini::SectionNames(before)) {
    const bool inSkip = Folds(section, skip);
    if (!alsoSkip.empty() && Folds(section, alsoSkip)) continue;
    if (inSkip && skipKey.empty()) continue;
    for (std::string_view key : win::ini::SectionKeys(before, section)) {
      if (inSkip && Folds(key, skipKey)) continue;
      std::string_view was, now;
      win::ini::FindValue(before, section, key, &was);
      Check(win::ini::FindValue(after, section, key, &now) && was == now,
            "every other key keeps its value");
    }
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string CName(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  return s.substr(0, s.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int edit = data[0] % 4;
  const std::size_t ns = data[1] % 16, nk = data[2] % 16, nv = data[3] % 32;
  if (size < 4 + ns + nk + nv) return 0;
  const std::string section = CName(data + 4, ns);
  const std::string key = CName(data + 4 + ns, nk);
  const std::string value = CName(data + 4 + ns + nk, nv);
  std::string text(reinterpret_cast<const char*>(data + 4 + ns + nk + nv),
                   size - 4 - ns - nk - nv);
  if (edit == 3 && (data[1] & 1)) text.insert(0, "[KOLBRIN]\n");

  const std::string& path = ScratchIni();
  win::sys::Reset();
  win::ReloadDriveMap();
  win::FlushNameCache();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  const Document before = win::ini::Parse(text);
  CheckLines(before);

  bool done = false;
  std::vector<bool> changed(before.lines.size(), false);
  const std::vector<long> owner = Owners(before);
  std::string_view movedFrom, movedTo, changedKey;
  switch (edit) {
    case 0:
    case 1: {
      const char* v = edit == 0 ? value.c_str() : nullptr;
      done = win::WriteProfileString(section.c_str(), key.c_str(), v) != 0;
      // The lines the edit may touch: that key's lines in the first such section.
      const long header = win::ini::FindSection(before, section);
      for (std::size_t i = 0; i < before.lines.size(); ++i) {
        if (header >= 0 && owner[i] == header && before.lines[i].kind == LineKind::Key &&
            Folds(win::ini::NameOf(before, before.lines[i]), Trim(key)))
          changed[i] = true;
      }
      changedKey = Trim(key);
      movedFrom = Trim(section);
      break;
    }
    case 2: {
      done = win::WriteProfileString(section.c_str(), nullptr, nullptr) != 0;
      const std::string_view trimmed = Trim(section);
      for (std::size_t i = 0; i < before.lines.size(); ++i) {
        const LineKind kind = before.lines[i].kind;
        if (owner[i] >= 0 && kind != LineKind::Blank && kind != LineKind::Comment &&
            Folds(win::ini::NameOf(before, before.lines[static_cast<std::size_t>(owner[i])]),
                  trimmed))
          changed[i] = true;
      }
      movedFrom = trimmed;
      break;
    }
    case 3: {
      const win::MoveResult result = win::MoveProfileSection("KOLBRIN", "ZUVA");
      done = result != win::MoveResult::Failed;
      const long zuva = win::ini::FindSection(before, "ZUVA");
      for (std::size_t i = 0; i < before.lines.size(); ++i) {
        const LineKind kind = before.lines[i].kind;
        if (owner[i] < 0) continue;
        std::string_view head =
            win::ini::NameOf(before, before.lines[static_cast<std::size_t>(owner[i])]);
        if (Folds(head, "KOLBRIN") && kind != LineKind::Blank && kind != LineKind::Comment)
          changed[i] = true;
        if (owner[i] == zuva && kind == LineKind::Key) changed[i] = true;  // may take a new value
      }
      movedFrom = "KOLBRIN";
      movedTo = "ZUVA";
      break;
    }
  }

  const std::string now = ReadBack(path);
  win::sys::Reset();
  if (!done) {
    Check(now == text, "a refused edit leaves the file byte for byte");
    return 0;
  }
  const Document after = win::ini::Parse(now);
  CheckLines(after);
  CheckKeptLines(before, after, changed);

  switch (edit) {
    case 0: {
      char buffer[64];
      win::GetProfileString(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer);
      Check(buffer == value, "a written value reads back");
      CheckOtherValues(before, after, movedFrom, "", changedKey);
      break;
    }
    case 1: {
      char buffer[4];
      win::GetProfileString(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer);
      Check(std::string_view(buffer) == "\x01", "a removed key is gone");
      CheckOtherValues(before, after, movedFrom, "", changedKey);
      break;
    }
    case 2:
      Check(win::ini::FindSection(after, section) < 0, "a removed section is gone");
      CheckOtherValues(before, after, movedFrom, "", "");
      break;
    case 3: {
      Check(win::ini::SectionKeys(after, "KOLBRIN").empty(), "KOLBRIN keeps no key");
      for (std::string_view k : win::ini::SectionKeys(before, "KOLBRIN")) {
        std::string_view was, moved;
        win::ini::FindValue(before, "KOLBRIN", k, &was);
        Check(win::ini::FindValue(after, "ZUVA", k, &moved) && moved == was,
              "every KOLBRIN key arrives whole in ZUVA");
      }
      // ZUVA keys that KOLBRIN did not have keep their values.
      for (std::string_view k : win::ini::SectionKeys(before, "ZUVA")) {
        std::string_view ignored;
        if (win::ini::FindValue(before, "KOLBRIN", k, &ignored)) continue;
        std::string_view was, now2;
        win::ini::FindValue(before, "ZUVA", k, &was);
        Check(win::ini::FindValue(after, "ZUVA", k, &now2) && was == now2,
              "ZUVA keeps its own keys");
      }
      CheckOtherValues(before, after, movedFrom, movedTo, "");
      break;
    }
  }
  return 0;
}
