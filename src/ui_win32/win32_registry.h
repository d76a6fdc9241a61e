// The desktop program's stored settings on Windows: values under the current user's
// "Software\Norquil Devices, Inc\<key>" (VeskBSL for the main window, FeedbackForm for the
// feedback form), numbers as DWORD and texts as strings.
#pragma once

#include <optional>
#include <string>

namespace vesk {

class RegistryStore {
 public:
  explicit RegistryStore(std::string key) : key_("Software\\Norquil Devices, Inc\\" + key) {}

  std::optional<int> ReadInt(const std::string& name) const;
  std::optional<std::string> ReadText(const std::string& name) const;
  // Writes create the key when it is missing; a failure leaves the old value.
  void WriteInt(const std::string& name, int value);
  void WriteText(const std::string& name, const std::string& value);

 private:
  std::string key_;
};

}  // namespace vesk
