// veskbsl-sim's digital sensors: a Pelmirat reader or QUORL communication device with an SDI-12
// sensor plugged into it ("pelmirat-omb3", "qcd-7ka", ...), the sensor carrying its boot loader
// and flash so that its firmware can be rewritten through the reader.
#pragma once

#include <optional>
#include <string>

#include "app/device_family.h"

namespace vesk::sim {

class SensorFamily final : public DeviceFamily {
 public:
  std::vector<std::pair<std::string, std::string>> Devices() const override;
  void AddOptions(CLI::App& app) override;
  std::unique_ptr<DeviceModel> Make(const std::string& device) override;

 private:
  int sensorVersion_ = -1;
  std::string address_;
  std::optional<std::string> serial_;
  std::optional<std::string> calibration_;
  std::optional<std::string> calibration2_;
  std::string readerVersion_;
  std::string hardwareRevision_;
  int battery_ = -1;
  bool noBootLoader_ = false;
  bool corruptAfterUpdate_ = false;
  int silentTries_ = 0;
  bool neverAnswers_ = false;
  bool refuseWrites_ = false;
  std::string bootLoaderStart_;
  bool compact_ = false;
  std::string lineEnd_ = "crlf";
  std::string image_;
  // The program's options: the sensor's boot loader takes the frame faults and answer forms that
  // the boot-loader family adds.
  const CLI::App* app_ = nullptr;
};

}  // namespace vesk::sim
