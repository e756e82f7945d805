// Picture link files: binary files that begin with "PIC1.1", name the
// image they belong to, hold link records to files, programs, images and
// frames, and name the next and the previous image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"

namespace checks {

constexpr int PictureLinkHeaderSize = 256;
constexpr int LinkRecordSize = 611;
constexpr int GraphicNameOffset = 7;  // up to 129 bytes, ending before 136
constexpr int GraphicNameSize = 129;
constexpr int RecordCountOffset = 136;  // 16-bit signed, little-endian
constexpr int RecordTextOffset = 111;   // up to 500 bytes, to the record's end
constexpr int RecordTextSize = 500;
constexpr int NeighbourNameSize = 68;  // NEXT and PREVIOUS, each at most 67 and a NUL
constexpr int CheckedPictureLinkLimit = 64;

enum LinkRecordType : int {
  LinkToFile = 3043,
  LinkToProgram = 3044,
  LinkToImage = 3045,
  LinkToFrame = 3046,
  LinkToFrameAlso = 3048,  // read as LinkToFrame; 3047 is not a link
};

// The working storage of one check.
struct PictureLinkWork {
  unsigned char header[PictureLinkHeaderSize];
  unsigned char record[LinkRecordSize];
};

// What IsPictureLinkFile read from a regular file, and the file as it was
// when read: while a status still shows that identity, the first bytes are
// what they were.
struct MagicRead {
  win::FileIdentity file;
  bool isPictureLink = false;
};
// More files than this are forgotten wholesale: the table only saves work.
constexpr std::size_t MagicReadLimit = 4096;

// CheckedPictureLinks: the keys of the picture link files met in this
// run. Keys are kept whole, however long, so that two files never share
// one by a cut.
struct PictureLinkState {
  std::string keys[CheckedPictureLinkLimit];
  int count = 0;
  // Obtains the working storage (nullptr when there is none); replaceable
  // so that tests can refuse it. nullptr: the ordinary heap.
  PictureLinkWork* (*allocate)() = nullptr;
  // The magic reads by inode; the identity kept holds the device too. Runs
  // keep it: only the file's own state decides whether it still holds.
  std::unordered_map<unsigned long long, MagicRead> magicReads;
};
extern PictureLinkState pictureLinks;

// The name itself when its second character is ':', otherwise the current
// drive's letter ('C' without one), ':' and the name; then NormalizePath.
std::string PictureLinkKey(std::string_view name);

// True when the file opens and its first six bytes are "PIC1.1".
bool IsPictureLinkFile(const char* name);

// Checks every name in the picture link file, following nested picture
// link files, and writes note entries under tagName and attributeName.
// A file already met in this run, or the 65th, is not read.
void CheckPICLinks(const char* tagName, const char* attributeName, const char* fileName);

}  // namespace checks
