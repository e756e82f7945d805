#include "pixforge/chosen_path.h"

namespace pixforge {

ChosenPath SplitChosenPath(std::string_view path) {
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) return {std::string(path), std::string()};
  return {std::string(path.substr(0, dot)), std::string(path.substr(dot))};
}

std::string OutputName(std::string_view stem, std::string_view ext) {
  std::string name;
  name.reserve(stem.size() + ext.size());
  name.append(stem);
  name.append(ext);
  return name;
}

}  // namespace pixforge
