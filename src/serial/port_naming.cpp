/*
 * Fits port texts to the window's fixed-width fields, sorts open error codes into list states, and
 * names the maker's cable from its serial text.
 */
#include "serial/port_naming.h"

namespace vesk {

// Text after an embedded NUL is dropped, then width - 1 characters are kept to leave room for the
// terminator: a 70-character text at width 64 keeps 63.
std::string FitField(std::string_view text, size_t width) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  return std::string(text.substr(0, width == 0 ? 0 : width - 1));
}

std::string PlainPortDescription(const std::string& name) {
  return FitField(name + " Communications Port", kCommPortDescriptionWidth);
}

PortOpenResult ClassifyOpenError(int code) {
  switch (code) {
    case 0:
      return PortOpenResult::kOpened;
    // These codes count as a port that exists but cannot be had; any other nonzero code counts as
    // no port.
    case 5:
    case 31:
    case 32:
    case 121:
      return PortOpenResult::kBusy;
    default:
      return PortOpenResult::kAbsent;
  }
}

bool HasMakerCableMark(std::string_view serialText) {
  return serialText.find(kMakerCableMark) != std::string_view::npos;
}

MakerCableNames NameMakerCable(const std::string& name, std::string_view serialText) {
  const std::string product(kMakerCableName);
  const size_t bracket = serialText.find('[');
  if (bracket == std::string_view::npos) {
    return {FitField(name + " " + product, kCommPortDescriptionWidth),
            FitField(product + " (" + name + ")", kCommPortDescriptionWidth)};
  }
  const std::string part(serialText.substr(bracket));
  return {FitField(name + " " + product + " " + part, kCommPortDescriptionWidth),
          FitField(product + " " + part + " (" + name + ")", kCommPortDescriptionWidth)};
}

}  // namespace vesk
