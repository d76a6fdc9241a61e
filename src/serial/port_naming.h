// Texts of the port list that every platform's lister shares: field cutting, the maker's USB
// cable and the fall-back description.
#pragma once

#include <string>
#include <string_view>

#include "serial/comm_port_enum.h"

namespace vesk {

// The maker's USB cable: its product id and the mark in its serial number.
inline constexpr int kMakerCableProductId = 0x8414;
inline constexpr std::string_view kMakerCableMark = "NORQUIL_YBK";
inline constexpr std::string_view kMakerCableName = "Norquil YBK";

// `text` cut to what a field of `width` bytes (NUL included) holds.
std::string FitField(std::string_view text, size_t width);

// "<name> Communications Port": what a port without a better description shows.
std::string PlainPortDescription(const std::string& name);

// How the maker's cable is shown. `serialText` is its serial number (on Windows, the part of the
// device instance id after the product id); a "[...]" part in it names the cable further.
struct MakerCableNames {
  std::string description;   // "COM4 Norquil YBK [A12]" or "COM4 Norquil YBK"
  std::string friendlyName;  // "Norquil YBK [A12] (COM4)" or "Norquil YBK (COM4)"
};
MakerCableNames NameMakerCable(const std::string& name, std::string_view serialText);

// What an open attempt's error code (Win32-style, 0 for success) says about the port: access
// denied (5), device not functioning (31), sharing violation (32) and semaphore time-out (121)
// mean it is there but taken; anything else means there is no such port.
PortOpenResult ClassifyOpenError(int code);

// True when `serialText` carries the maker's cable mark.
bool HasMakerCableMark(std::string_view serialText);

}  // namespace vesk
