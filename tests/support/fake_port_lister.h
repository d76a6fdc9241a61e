// A system port lister whose device list, open results and probe names a test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "serial/comm_port_enum.h"

namespace vesk::test {

class FakePortLister final : public SystemPortLister {
 public:
  bool HasDeviceList() const override { return hasDeviceList; }

  int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) override {
    entries.clear();
    if (listResult < 0) {
      return listResult;
    }
    for (const CommPortEntry& device : devices) {
      if (entries.size() == capacity) {
        break;
      }
      entries.push_back(device);
    }
    return static_cast<int32_t>(entries.size());
  }

  // Ports not in `opens` are absent.
  PortOpenResult TryOpen(const std::string& name) override {
    opened.push_back(name);
    const auto found = opens.find(name);
    return found == opens.end() ? PortOpenResult::kAbsent : found->second;
  }

  std::string ProbeName(int number) const override { return "COM" + std::to_string(number); }

  // Adds a device the list reports, free unless `open` says otherwise.
  void Add(const std::string& name, const std::string& description, int32_t number,
           PortOpenResult open = PortOpenResult::kOpened) {
    devices.push_back({name, description, number, false});
    opens[name] = open;
  }

  bool hasDeviceList = true;
  int32_t listResult = 0;
  std::vector<CommPortEntry> devices;
  std::map<std::string, PortOpenResult> opens;
  std::vector<std::string> opened;  // every name TryOpen was asked for, in order
};

}  // namespace vesk::test
