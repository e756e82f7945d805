// A quick pass over a text for its FRAME records, for the index build: it
// reads only markup that the scanner reads without a box, and gives up at
// the first thing it does not read with certainty, leaving the text to the
// scanner. Pure: it reads the text and nothing else, so pieces of one text
// may be skimmed side by side.
#pragma once
#include <cstddef>
#include <vector>

#include "verifier/frameindex/frameindex.h"

namespace frameindex {

struct SkimmedFrames {
  // false when the text holds markup the skim does not read (a warning or
  // a box would be raised there, or might be); nothing else then has any
  // meaning and the scanner must read the text.
  bool plain = false;
  // The records the scanner's search for FRAME tags makes, in the order of
  // the text: the offset of the '<', the label as the index keeps it
  // (upper-cased, at most LabelLimit characters, NULs behind it), the
  // number from 0, every other byte 0.
  std::vector<FrameIndexRecord> records;
  // The offset where the scanner's cursor stands when the search ends:
  // behind the last item read, 0 when there is none, or behind the tag
  // of the last record when the limit stopped the search.
  std::size_t end = 0;
};

// Reads the FRAME start tag at opener as the skim reads it: behind its '>',
// with record zeroed and given the tag's label, when the scanner would read
// it without a warning; nullptr when the scanner must read it, or when it
// is no FRAME start tag.
const char* SkimFrameTag(const char* opener, FrameIndexRecord* record);

// Skims the text, which ends at its first NUL, in one pass; the search
// stops after `limit` records (limit >= 1).
SkimmedFrames SkimFrames(const char* text, int limit);

// As SkimFrames, with text[0, length) cut into pieces of pieceSize bytes
// that are skimmed apart (side by side when sideBySide) and joined so that
// the result is the one pass's. text[length] must be readable and NUL; the
// text still ends at its first NUL.
SkimmedFrames SkimFramesInPieces(const char* text, std::size_t length, int limit,
                                 std::size_t pieceSize, bool sideBySide);

// SkimFrames for a short text, SkimFramesInPieces on the cores for a long
// one.
SkimmedFrames SkimFramesOf(const char* text, std::size_t length, int limit);

}  // namespace frameindex
