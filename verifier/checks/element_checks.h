// The frame walk and the checks of the elements it meets: hotspots,
// GRAPHIC tags and the DISPLAY, PLAY, EXECUTE and SET instructions.
#pragma once
#include <cstdint>
#include <string>

#include "verifier/scanner/scanner.h"

namespace checks {

constexpr int HotspotTextLimit = 127;  // characters of a hotspot text looked up

// The hotspot state, kept across frames (a frame walk does not reset it).
// Places are offsets into the loaded text, so that they stay valid when a
// lookup in another document reloads it.
struct HotspotState {
  bool InHotspot = false;
  bool HotspotHasAction = false;
  bool HasTextStart = false;           // no HOTSPOT start tag yet in this run
  std::uint32_t HotspotTextStart = 0;  // just after the HOTSPOT start tag's '>'
  std::uint32_t HotspotTagOffset = 0;  // the HOTSPOT start tag's opener
};
extern HotspotState hotspot;

// The text from place up to the next MarkupStartChar or the end of the
// text, as it stands, cut to HotspotTextLimit characters.
std::string ReadHotspotText(const char* place);

void CheckBoardFile(const scanner::Table* table, int index);
void CheckDisplayAttribute(const scanner::Table* table, int index);
void CheckSoundFile(const scanner::Table* table, int index);
void CheckProgramCommand(const scanner::Table* table, int index);

}  // namespace checks
