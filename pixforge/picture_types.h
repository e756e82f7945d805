// The picture types the dialog offers for conversion, and their extension
// texts (upper case, with the leading '.').
#pragma once

namespace pixforge {

// The input types a conversion can start from; .G4 and .XRX input are
// offered by the dialog but never enabled.
enum class InputType { Pcx, Mac };
enum class OutputType { Bmp, G4, Img, Pcx };

constexpr const char* InputExtension(InputType type) {
  return type == InputType::Pcx ? ".PCX" : ".MAC";
}

constexpr const char* OutputExtension(OutputType type) {
  switch (type) {
    case OutputType::Bmp: return ".BMP";
    case OutputType::G4: return ".G4";
    case OutputType::Img: return ".IMG";
    case OutputType::Pcx: return ".PCX";
  }
  return "";
}

}  // namespace pixforge
