// veskbsl-sim's serial-check device: fixed answers for checking a serial port's set-up end to end
// (the Windows programs' serial tests under Wine talk to it through a mapped COM port).
#pragma once

#include "app/device_family.h"

namespace vesk::sim {

// What the serial-check device answers, and to what.
inline constexpr const char* kCheckBurst = "burst\r";      // answers "one>two" in one go
inline constexpr const char* kCheckPartial = "partial\r";  // answers "no prompt", never a '>'
inline constexpr const char* kCheckStale = "stale\r";      // answers "stale", for purging

class SerialCheckFamily final : public DeviceFamily {
 public:
  std::vector<std::pair<std::string, std::string>> Devices() const override;
  void AddOptions(CLI::App& app) override;
  std::unique_ptr<DeviceModel> Make(const std::string& device) override;
};

}  // namespace vesk::sim
