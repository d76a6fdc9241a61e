/*
 * Turns what the Linux device list says about a port into a port-list entry. PortNumberOfPath
 * splits the path's last component into a stem and trailing digits, then adds the digits to a base
 * chosen by the stem; the empty-prefix family catches every other stem. DescribePort uses the path
 * as the name and picks the maker-cable, USB-product or plain description.
 */
#include "serial/usb_port_facts.h"

#include <cctype>
#include <string_view>

#include "serial/port_naming.h"

namespace vesk {
namespace {

struct PathFamily {
  std::string_view prefix;
  int32_t base;
};

// The built-in ports number as COM ports do; the others keep clear of the probed 1 to 16.
constexpr PathFamily kFamilies[] = {
    {"ttyS", 1},
    {"ttyUSB", 101},
    {"ttyACM", 201},
    {"", 301},
};
// Keeps each family within its 100 numbers: ttyUSB150 gives 101 + 99 = 200, still below ttyACM0 at
// 201.
constexpr int32_t kTrailingNumberLimit = 99;

}  // namespace

// "/dev/ttyUSB3" has leaf "ttyUSB3", stem "ttyUSB" and trailing 3, giving 104. "/dev/rfcomm" has
// no digits and falls to 301.
int32_t PortNumberOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string_view leaf =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  size_t digits = leaf.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(leaf[digits - 1]))) {
    --digits;
  }
  const std::string_view stem = leaf.substr(0, digits);
  int32_t trailing = 0;
  for (char c : leaf.substr(digits)) {
    trailing = trailing * 10 + (c - '0');
    if (trailing > kTrailingNumberLimit) {
      trailing = kTrailingNumberLimit;
      break;
    }
  }
  for (const PathFamily& family : kFamilies) {
    if (family.prefix.empty() || stem == family.prefix) {
      return family.base + trailing;
    }
  }
  return 0;
}

// Port 1 gives "/dev/ttyS0" and port 16 gives "/dev/ttyS15".
std::string ProbePathForNumber(int number) {
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::optional<CommPortEntry> DescribePort(const PortFacts& facts) {
  // The path must leave room for the NUL. A longer path yields no entry instead of a cut name,
  // which could name another port.
  if (facts.path.empty() || facts.path.size() >= kCommPortNameWidth) {
    return std::nullopt;
  }
  CommPortEntry entry;
  entry.name = facts.path;
  entry.number = PortNumberOfPath(facts.path);
  // The maker-cable name needs all three: a USB port, the product id and the serial mark.
  if (facts.usb && facts.productId == kMakerCableProductId &&
      HasMakerCableMark(facts.serialNumber)) {
    entry.description = NameMakerCable(entry.name, facts.serialNumber).description;
  } else if (facts.usb && !facts.product.empty()) {
    entry.description = FitField(entry.name + " " + facts.product, kCommPortDescriptionWidth);
  } else {
    entry.description = PlainPortDescription(entry.name);
  }
  return entry;
}

}  // namespace vesk
