// The picture link file reader. The file is outside input: every field is
// read within its bounds, whether or not it holds its NUL.
#include "verifier/checks/picture_links.h"

#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/names.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/file_references.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/verdict.h"
#include "verifier/support/support.h"

namespace checks {

using app::EqualIgnoringCase;

PictureLinkState pictureLinks;

namespace {

constexpr char kMagic[] = "PIC1.1";
constexpr int kMagicSize = 6;

// A text field: up to its NUL, or the whole field when it holds none.
std::string Field(const unsigned char* field, std::size_t size) {
  const void* nul = std::memchr(field, 0, size);
  const std::size_t length =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field)
                     : size;
  return std::string(reinterpret_cast<const char*>(field), length);
}

int Little16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::string Quoted(std::string_view prefix, std::string_view text) {
  std::string result;
  result.reserve(prefix.size() + text.size() + 1);
  result.append(prefix).append(text).push_back('\'');
  return result;
}

struct FileCloser {
  win::HFILE file;
  ~FileCloser() { win::_lclose(file); }
};

// The check of one picture link file: the names it writes under and the
// file it reads.
struct PictureLinkCheck {
  std::string tag;
  std::string attribute;
  std::string file;

  // One name of the file, as the report rule says; the note names the file
  // being read.
  void Note(bool found, unsigned counters, EntryKind kind, std::string_view messagePrefix,
            std::string_view value, std::string_view noteNotFound,
            std::string_view noteFound) const {
    auto write = [&] {
      const std::string message = Quoted(messagePrefix, value);
      const std::string note = Quoted(report.EntryNotFound ? noteNotFound : noteFound, file);
      ReportNoteEntry(tag.c_str(), attribute.c_str(), message.c_str(), note.c_str());
    };
    PassVerdictOf(ApplyReportRule(found, counters, write), kind, value, tag, attribute,
                  walk.MarkupOffset, file);
  }

  // An image named by the file (LinkToImage, NEXT, PREVIOUS): its entry,
  // then, found in either mode, the nested picture link file.
  void Image(const std::string& name, std::string_view messagePrefix, std::string_view noteNotFound,
             std::string_view noteFound) const {
    const bool found = FileExists(name.c_str());
    Note(found, CountBoth, EntryKind::File, messagePrefix, name, noteNotFound, noteFound);
    if (found && !walk.ReloadFailed && IsPictureLinkFile(name.c_str()))
      CheckPICLinks(tag.c_str(), attribute.c_str(), name.c_str());
  }

  void Record(int type, const std::string& text) const;
  void Neighbour(win::HFILE handle, long offset, std::string_view messagePrefix,
                 std::string_view note) const;
};

void WriteFrameNote(const ReferenceEntries& self, EntryKind kind, std::string_view value) {
  const bool frame = kind == EntryKind::Frame;
  const std::string message = Quoted(frame ? "FRAME: '" : "FILE: '", value);
  const std::string note = Quoted(
      frame ? "This frame is referenced by '" : "This file is referenced by '", self.noteFile);
  ReportNoteEntry(self.tag, self.attribute, message.c_str(), note.c_str());
}

void PictureLinkCheck::Record(int type, const std::string& text) const {
  switch (type) {
    case LinkToFile:
      Note(FileExists(text.c_str()), CountFile, EntryKind::File, "FILE: '", text,
           "This file is referenced by '", "This file is referenced by '");
      break;
    case LinkToProgram:
      Note(FindProgram(ExtractProgramName(text)), CountBoth, EntryKind::Program, "PROGRAM: '", text,
           "This program is referenced by '", "This program is referenced by '");
      break;
    case LinkToImage:
      Image(text, "FILE: '", "This image is associated with '",
            "This image file is referenced by '");
      break;
    case LinkToFrame:
    case LinkToFrameAlso: {
      ReferenceEntries entries;
      entries.write = WriteFrameNote;
      entries.tag = tag.c_str();
      entries.attribute = attribute.c_str();
      entries.noteFile = file.c_str();
      entries.counters = CountFile;
      CheckReference(text.c_str(), entries);
      break;
    }
    default:
      break;
  }
}

void PictureLinkCheck::Neighbour(win::HFILE handle, long offset, std::string_view messagePrefix,
                                 std::string_view note) const {
  unsigned char field[NeighbourNameSize] = {};
  if (win::_llseek(handle, offset, win::FILE_BEGIN) != offset) return;
  const long got = win::_lread(handle, field, NeighbourNameSize);
  if (got <= 0) return;
  const std::string name = Field(field, static_cast<std::size_t>(got));
  if (!name.empty()) Image(name, messagePrefix, note, note);
}

PictureLinkWork* AllocateWork() {
  return pictureLinks.allocate != nullptr ? pictureLinks.allocate()
                                          : new (std::nothrow) PictureLinkWork{};
}

// Adds the key unless it is there or the table is full; false then.
bool MeetPictureLink(const std::string& key) {
  for (int i = 0; i < pictureLinks.count; ++i)
    if (EqualIgnoringCase(pictureLinks.keys[i], key)) return false;
  if (pictureLinks.count >= CheckedPictureLinkLimit) return false;
  pictureLinks.keys[pictureLinks.count++] = key;
  return true;
}

}  // namespace

std::string PictureLinkKey(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return NormalizePath(name);
  int drive = win::GetCurrentDrive();
  if (drive == 0) drive = 'C';
  std::string key;
  key.reserve(name.size() + 2);
  key.push_back(static_cast<char>(drive));
  key.push_back(':');
  key.append(name);
  return NormalizePath(key);
}

// A document names the same few pictures thousands of times, and a status
// costs a fraction of an open and a read, so what was read is kept by the
// file's identity. A read while the identity may still repeat is not kept:
// a write in the same timestamp step would leave it as it was.
bool IsPictureLinkFile(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  struct stat st;
  bool found = false;
  if (!win::names::Status(name, &st, &found) || !found || S_ISDIR(st.st_mode)) return false;
  const bool regular = S_ISREG(st.st_mode);
  auto& magicReads = pictureLinks.magicReads;
  if (regular) {
    const win::FileIdentity now = win::IdentityOf(st);
    auto kept = magicReads.find(now.inode);
    if (kept != magicReads.end() && kept->second.file == now) return kept->second.isPictureLink;
  }

  const win::HFILE handle = win::OpenFile(name, win::OF_READ);
  if (handle == win::HFILE_ERROR) return false;
  // The identity is the opened file's, whatever the name stands for now.
  win::FileIdentity opened;
  const bool keep = regular && win::GetFileIdentity(handle, &opened) != 0 && opened.regular;
  timespec readAt{};
  clock_gettime(CLOCK_REALTIME, &readAt);
  char magic[8] = {};
  const long got = win::_lread(handle, magic, kMagicSize);
  win::_lclose(handle);
  const bool isPictureLink = got == kMagicSize && std::memcmp(magic, kMagic, kMagicSize) == 0;
  if (keep && got >= 0 && !opened.MayRepeat(readAt)) {
    if (magicReads.size() >= MagicReadLimit) magicReads.clear();
    magicReads[opened.inode] = MagicRead{opened, isPictureLink};
  }
  return isPictureLink;
}

void ClearCheckedPictureLinks() {
  for (int i = 0; i < pictureLinks.count; ++i) pictureLinks.keys[i].clear();
  pictureLinks.count = 0;
}

void CheckPICLinks(const char* tagName, const char* attributeName, const char* fileName) {
  if (fileName == nullptr || walk.ReloadFailed) return;
  // Copies: the names may lie in scanner tables that a lookup in another
  // document reads over.
  PictureLinkCheck check{tagName != nullptr ? tagName : "",
                         attributeName != nullptr ? attributeName : "", fileName};
  // The key stays even when the file then cannot be read.
  if (!MeetPictureLink(PictureLinkKey(check.file))) return;

  std::unique_ptr<PictureLinkWork> work(AllocateWork());
  if (!work) {
    win::MessageBox(nullptr, "GlobalAlloc failed", "CheckPICLinks()", win::MB_OK);
    return;
  }
  const win::HFILE handle = win::OpenFile(check.file.c_str(), win::OF_READ);
  if (handle == win::HFILE_ERROR) return;
  FileCloser closer{handle};

  if (win::_lread(handle, work->header, PictureLinkHeaderSize) != PictureLinkHeaderSize) return;
  const std::string graphic = Field(work->header + GraphicNameOffset, GraphicNameSize);
  check.Note(FileExists(graphic.c_str()), CountBoth, EntryKind::File, "GRAPHIC FILE: '", graphic,
             "This image is associated with '", "This image is associated with '");

  // A count of 0 or less means no records.
  const int stored = static_cast<std::int16_t>(Little16(work->header + RecordCountOffset));
  const int records = stored > 0 ? stored : 0;
  for (int n = 0; n < records; ++n) {
    if (walk.ReloadFailed || StopRequested()) return;
    if (win::_lread(handle, work->record, LinkRecordSize) != LinkRecordSize) {
      win::MessageBox(nullptr, "read failed", "", win::MB_OK);
      return;
    }
    check.Record(Little16(work->record), Field(work->record + RecordTextOffset, RecordTextSize));
  }
  if (walk.ReloadFailed) return;

  const long next = PictureLinkHeaderSize + static_cast<long>(LinkRecordSize) * records;
  check.Neighbour(handle, next, "NEXT FILE: '", "This is the next image associated with '");
  if (walk.ReloadFailed) return;
  check.Neighbour(handle, next + NeighbourNameSize, "PREVIOUS FILE: '",
                  "This is the previous image associated with '");
}

}  // namespace checks
