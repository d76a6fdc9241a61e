/*
 * Builds the serial-check device as a scripted peer that answers each of three fixed requests with
 * its fixed text, and adds no options of its own.
 */
#include "app/serial_check_family.h"

#include "models/scripted_peer.h"

namespace vesk::sim {

std::vector<std::pair<std::string, std::string>> SerialCheckFamily::Devices() const {
  return {{"serial-check",
           "fixed answers for checking a port: \"burst\\r\" gives \"one>two\", \"partial\\r\" "
           "gives \"no prompt\", \"stale\\r\" gives \"stale\""}};
}

void SerialCheckFamily::AddOptions(CLI::App& /*app*/) {}

// The name is not looked at, because this family offers only the one device.
std::unique_ptr<DeviceModel> SerialCheckFamily::Make(const std::string& /*device*/) {
  auto peer = std::make_unique<ScriptedPeer>();
  peer->When(kCheckBurst, "one>two").When(kCheckPartial, "no prompt").When(kCheckStale, "stale");
  return peer;
}

}  // namespace vesk::sim
