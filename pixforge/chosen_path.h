// The names the dialog forms from the chosen input file.
#pragma once
#include <string>
#include <string_view>

namespace pixforge {

struct ChosenPath {
  std::string stem;  // the whole path before its first '.'
  std::string ext;   // from that '.' to the end, the '.' included
};

// Splits at the first '.' of the whole path, directories included, so
// C:\OLD.DIR\CAT.PCX gives C:\OLD and .DIR\CAT.PCX. A path without a '.'
// is all stem, with an empty extension.
ChosenPath SplitChosenPath(std::string_view path);

// The stem followed directly by the extension text: C:\PICS\CAT and
// ".BMP" give C:\PICS\CAT.BMP.
std::string OutputName(std::string_view stem, std::string_view ext);

}  // namespace pixforge
