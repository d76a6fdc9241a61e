// CommandLineDevice: what it keeps through a power cut.
#include "models/command_line_device.h"

namespace vesk::sim {
namespace {

constexpr std::string_view kVersion = "version";
constexpr std::string_view kCorrupt = "code corrupt";
constexpr std::string_view kSettingPrefix = "setting ";
constexpr std::string_view kUserRecord = "user record";
constexpr std::string_view kEqnRecord = "eqn record";

}  // namespace

SavedValues CommandLineDevice::StoredValues() const {
  SavedValues values;
  values.emplace_back(kVersion, config_.versionNumber);
  values.emplace_back(kCorrupt, config_.firmwareCorrupt ? "1" : "0");
  for (const auto& [key, value] : config_.settings) {
    values.emplace_back(std::string(kSettingPrefix) + key, value);
  }
  for (const auto& [name, list] :
       {std::pair{kUserRecord, &config_.userRecords}, std::pair{kEqnRecord, &config_.eqnRecords}}) {
    if (*list) {
      for (const std::string& record : **list) {
        values.emplace_back(name, record);
      }
    }
  }
  return values;
}

bool CommandLineDevice::RestoreStoredValues(const SavedValues& values) {
  CommandLineDeviceConfig restored = config_;
  for (auto* list : {&restored.userRecords, &restored.eqnRecords}) {
    if (*list) {
      (*list)->clear();
    }
  }
  for (const auto& [name, value] : values) {
    if (name == kVersion) {
      restored.versionNumber = value;
    } else if (name == kCorrupt) {
      if (value != "0" && value != "1") {
        return false;
      }
      restored.firmwareCorrupt = value == "1";
    } else if (name.starts_with(kSettingPrefix)) {
      const auto setting = restored.settings.find(name.substr(kSettingPrefix.size()));
      if (setting == restored.settings.end()) {
        return false;
      }
      setting->second = value;
    } else if (name == kUserRecord || name == kEqnRecord) {
      auto& list = name == kUserRecord ? restored.userRecords : restored.eqnRecords;
      if (!list) {
        return false;
      }
      list->push_back(value);
    } else {
      return false;
    }
  }
  config_ = std::move(restored);
  return true;
}

}  // namespace vesk::sim
