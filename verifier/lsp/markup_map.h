// Where a document's frames and references stand, for the editor's
// navigation: every FRAME start tag with its label, and every value that
// names a frame, a file or a program, with the bytes it occupies. The
// attributes are those the verification run checks, by the same rules
// (a BUTTON's LINK by its TYPE or POS); the verdicts themselves come from
// the run, not from here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

enum class SiteKind {
  Frame,    // a frame reference: a label, "#n" or "!doc.ide!LABEL" ("!doc.ide" names a file)
  File,     // a file or picture
  Program,  // a program's command line
  Hotspot,  // a hotspot's visible text, naming a frame of its document
};

struct Site {
  SiteKind kind = SiteKind::Frame;
  std::uint32_t markupStart = 0, markupEnd = 0;  // the tag or instruction, '<' to past '>'
  std::uint32_t valueStart = 0, valueEnd = 0;    // the value's bytes, quotes excluded
  std::string tag, attribute, value;             // attribute empty for a hotspot
  int frame = 0;                                 // from 1; 0 in the document header
};

struct FrameMark {
  std::string label;  // empty for a frame without one
  int number = 0;     // from 1, in the order of the FRAME tags
  std::uint32_t tagStart = 0, tagEnd = 0;
  bool hasLabel = false;
  std::uint32_t labelStart = 0, labelEnd = 0;  // the LABEL value's bytes
  std::uint32_t end = 0;  // past the frame's end tag, or the next frame's start
};

struct MarkupMap {
  std::vector<FrameMark> frames;
  std::vector<Site> sites;
};

MarkupMap MapMarkup(std::string_view text);

// The site whose value holds offset (its end included, so a cursor just
// behind the last character counts), or nullptr.
const Site* SiteAt(const MarkupMap& map, std::uint32_t offset);
// The frame whose LABEL value or start tag holds offset, or nullptr.
const FrameMark* FrameTagAt(const MarkupMap& map, std::uint32_t offset);
// The frame a reference's frame part names (a label ignoring ASCII case,
// its first 64 characters counting, or "#" and a number), or nullptr.
const FrameMark* FindFrameMark(const MarkupMap& map, std::string_view reference);

// How the verification run splits "!file!frame".
struct ReferenceSplit {
  std::string file;               // empty for none
  std::string frame;              // empty for none
  std::uint32_t frameOffset = 0;  // where the frame part starts in the value
};
ReferenceSplit SplitValue(std::string_view value);

bool SameLabel(std::string_view a, std::string_view b);

}  // namespace lsp
