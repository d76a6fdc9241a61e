/*
 * Builds the Windows port list from the "Ports" device list, using only the SetupApiCalls seam.
 * The caller's order is OpenPortsClass, then SelectDevice for each index followed by the getters
 * for that current device, then ClosePortsClass. Devices whose PortName is "COM" plus a digit are
 * kept and numbered; each description comes from the friendly name without its port suffix. When
 * that name carries the maker mark and the instance id holds the cable's product id and serial
 * mark, the entry is renamed and the friendly name is written back.
 */
#include "serial/setupapi_port_list.h"

#include <cctype>

#include "serial/port_naming.h"

namespace vesk {
namespace {

constexpr std::string_view kOwnPortSuffix = "(COM";
constexpr std::string_view kMakerMark = "Norquil USB";
constexpr std::string_view kMakerCableProduct = "PID_8414\\";

// The friendly name without its own " (COM4)" suffix. A name that is nothing but the suffix
// says nothing more than the port name: nothing.
std::optional<std::string> OwnPartOf(std::string friendly) {
  // "USB Serial Port (COM4)" gives "USB Serial Port", while "(COM4)" alone trims to nothing and
  // yields no value. A name without "(COM" is kept whole.
  const size_t suffix = friendly.find(kOwnPortSuffix);
  if (suffix != std::string::npos) {
    friendly.resize(suffix);
    while (!friendly.empty() && friendly.back() == ' ') {
      friendly.pop_back();
    }
  }
  if (friendly.empty()) {
    return std::nullopt;
  }
  return friendly;
}

// The port name is cut to its field. Without a usable friendly name, the plain description is used
// and the instance id is never read.
CommPortEntry DescribeDevice(SetupApiCalls& api, const std::string& portName, int32_t number) {
  CommPortEntry entry;
  entry.name = FitField(portName, kCommPortNameWidth);
  entry.number = number;
  const std::optional<std::string> friendly = api.FriendlyName();
  const std::optional<std::string> own = friendly ? OwnPartOf(*friendly) : std::nullopt;
  if (!own) {
    entry.description = PlainPortDescription(entry.name);
    return entry;
  }
  // For example, "COM4 USB Serial Port", cut to the description field.
  entry.description = FitField(portName + " " + *own, kCommPortDescriptionWidth);

  if (own->find(kMakerMark) == std::string::npos) {
    return entry;
  }
  const std::optional<std::string> id = api.InstanceId();
  // The serial text follows the product id and its backslash:
  // "USB\VID_0403&PID_8414\NORQUIL_YBK[A12]" gives "NORQUIL_YBK[A12]".
  const size_t product = id ? id->find(kMakerCableProduct) : std::string::npos;
  if (product == std::string::npos) {
    return entry;
  }
  const std::string_view serial = std::string_view(*id).substr(product + kMakerCableProduct.size());
  if (!HasMakerCableMark(serial)) {
    return entry;
  }
  // The write-back's result is not checked; the entry's description is already set either way.
  const MakerCableNames names = NameMakerCable(entry.name, serial);
  entry.description = names.description;
  api.SetFriendlyName(names.friendlyName);
  return entry;
}

}  // namespace

// "COM" alone or "COMX" gives nothing, and "COM12a" gives 12 because digits stop at the first
// non-digit. The check before each step keeps the value at most 999999.
std::optional<int32_t> ComPortNumber(const std::string& portName) {
  if (portName.size() <= 3 || portName.compare(0, 3, "COM") != 0 ||
      !std::isdigit(static_cast<unsigned char>(portName[3]))) {
    return std::nullopt;
  }
  int32_t number = 0;
  for (size_t i = 3; i < portName.size() && std::isdigit(static_cast<unsigned char>(portName[i]));
       ++i) {
    if (number > 99999) {
      break;  // no real port comes near; keeps the value from overflowing
    }
    number = number * 10 + (portName[i] - '0');
  }
  return number;
}

// With a capacity of zero, or when OpenPortsClass fails, it returns 0 and ClosePortsClass is not
// called.
int32_t EnumSetupApiPorts(SetupApiCalls& api, std::vector<CommPortEntry>& entries,
                          size_t capacity) {
  entries.clear();
  if (capacity == 0 || !api.OpenPortsClass()) {
    return 0;
  }
  // Stops at the capacity or at the first index SelectDevice refuses.
  for (uint32_t index = 0; entries.size() < capacity && api.SelectDevice(index); ++index) {
    const std::optional<std::string> portName = api.PortName();
    const std::optional<int32_t> number = portName ? ComPortNumber(*portName) : std::nullopt;
    if (!number) {
      continue;  // printer ports and devices without a usable port name
    }
    entries.push_back(DescribeDevice(api, *portName, *number));
  }
  api.ClosePortsClass();
  return static_cast<int32_t>(entries.size());
}

}  // namespace vesk
