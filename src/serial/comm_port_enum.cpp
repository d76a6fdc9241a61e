#include "serial/comm_port_enum.h"

#include <algorithm>

#include "serial/port_naming.h"
#include "serial/vesk_serial.h"

namespace vesk {
namespace {

constexpr int32_t kCapacityZero = -11;
constexpr int32_t kDeviceListFailed = -1;
constexpr int kFirstProbedPort = 1;
constexpr int kLastProbedPort = 16;
constexpr std::string_view kBusySuffix = " (busy)";
constexpr std::string_view kDeniedSuffix = " (no permission)";
constexpr std::string_view kRadioModemProduct = "Norquil USB Wq3";
constexpr std::string_view kRadioModemMarks[] = {"MaxStream PKG-U", "Digi PKG-U"};

void MarkBusy(CommPortEntry& entry) {
  entry.busy = true;
  entry.description =
      FitField(entry.description + std::string(entry.denied ? kDeniedSuffix : kBusySuffix),
               kCommPortDescriptionWidth);
}

// Marks an entry the open test could not open: busy, or closed to this user.
void MarkUnavailable(CommPortEntry& entry, PortOpenResult opened) {
  entry.denied = opened == PortOpenResult::kDenied;
  MarkBusy(entry);
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The Wq3 radio modem's USB interface shows its own product name instead of the interface
// chip's. The maker's cable already carries its name and is left as it is.
void NameRadioModem(CommPortEntry& entry) {
  if (Contains(entry.description, kMakerCableName)) {
    return;
  }
  for (std::string_view mark : kRadioModemMarks) {
    if (Contains(entry.description, mark)) {
      entry.description =
          FitField(entry.name + " " + std::string(kRadioModemProduct), kCommPortDescriptionWidth);
      // A modem that another program holds (or this user may not open) stays marked as such.
      if (entry.busy) {
        MarkBusy(entry);
      }
      return;
    }
  }
}

// Ascending by number. Of equal numbers the one listed first ends up last, as the list has
// always shown them.
void SortByNumber(std::vector<CommPortEntry>& entries) {
  std::reverse(entries.begin(), entries.end());
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const CommPortEntry& a, const CommPortEntry& b) { return a.number < b.number; });
}

bool Listed(const std::vector<CommPortEntry>& entries, int number) {
  return std::any_of(entries.begin(), entries.end(),
                     [number](const CommPortEntry& e) { return e.number == number; });
}

}  // namespace

int32_t CommPortEnum(VeskSerial* carrier, std::vector<CommPortEntry>& entries, size_t capacity,
                     bool findAll, SystemPortLister& system) {
  entries.clear();
  if (capacity == 0) {
    return kCapacityZero;
  }

  // Without a device list the list is built by probing alone.
  int32_t result = 1;
  if (!system.HasDeviceList()) {
    findAll = true;
  } else {
    std::vector<CommPortEntry> found;
    const int32_t listed = system.EnumSystemPorts(found, capacity);
    if (listed < 0) {
      LogWrite(carrier != nullptr ? carrier->log : nullptr, kLogFailure,
               carrier != nullptr ? carrier->portName.c_str() : "",
               "CommPortEnum failed with MSWin error: \"%d\"", -listed);
      // Probing may still find ports; without it the list stays empty.
      result = kDeviceListFailed;
    } else {
      result = static_cast<int32_t>(std::min(found.size(), capacity));
      if (found.size() > capacity) {
        found.resize(capacity);
      }
      for (CommPortEntry& entry : found) {
        entry.name = FitField(entry.name, kCommPortNameWidth);
        entry.description = FitField(entry.description, kCommPortDescriptionWidth);
        entry.busy = false;
        entry.denied = false;
      }
      SortByNumber(found);
      entries = std::move(found);
    }
  }

  for (CommPortEntry& entry : entries) {
    const PortOpenResult opened = system.TryOpen(entry.name);
    if (opened != PortOpenResult::kOpened) {
      MarkUnavailable(entry, opened);
    }
  }

  if (findAll && entries.size() < capacity) {
    for (int j = kFirstProbedPort; j <= kLastProbedPort && entries.size() < capacity; ++j) {
      if (Listed(entries, j)) {
        continue;
      }
      const std::string name = FitField(system.ProbeName(j), kCommPortNameWidth);
      const PortOpenResult opened = system.TryOpen(name);
      if (opened == PortOpenResult::kAbsent) {
        continue;
      }
      CommPortEntry entry{name, PlainPortDescription(name), j, false};
      if (opened == PortOpenResult::kBusy || opened == PortOpenResult::kDenied) {
        MarkUnavailable(entry, opened);
      }
      entries.push_back(std::move(entry));
      result = 1;
    }
  }

  for (CommPortEntry& entry : entries) {
    NameRadioModem(entry);
  }
  return result;
}

}  // namespace vesk
