/*
 * Sets up and tears down what one update run works on. ApplyBuildConfiguration fills in the
 * product, caption and progress defaults. CreateEngines then builds the device link and the
 * boot-loader host, each on its own serial port, and ImageChanged takes the image's version and
 * per-block progress from the host's loaded image. PortDescription gives the port text the
 * messages quote.
 */
#include "update/updater_state.h"

#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "device/link/vesk_protocol.h"
#include "serial/platform_serial_backend.h"
#include "update/device_settings_file.h"
#include "update/sensor_type_menu.h"

namespace vesk {

UpdaterState::UpdaterState() = default;

UpdaterState::~UpdaterState() {
  // The host may still hold the link's port (a run that ended in the middle): it must forget it
  // before the link closes it.
  bslHost.reset();
  link.reset();
}

std::string UpdaterState::PortDescription() const {
  // The selected index is used only while its entry still carries the chosen port name; otherwise
  // the list is searched by name, and a port that is not listed is described by its own name.
  if (selectedPortIndex >= 0 && static_cast<size_t>(selectedPortIndex) < portList.size() &&
      portList[static_cast<size_t>(selectedPortIndex)].name == commPortName) {
    return portList[static_cast<size_t>(selectedPortIndex)].description;
  }
  for (const CommPortEntry& entry : portList) {
    if (entry.name == commPortName) {
      return entry.description;
    }
  }
  return commPortName;
}

int32_t UpdaterState::CreateEngines(std::unique_ptr<SerialBackend> linkPort,
                                    std::unique_ptr<SerialBackend> hostPort, MessagePump& pump) {
  // The old host goes before the old link, as in the destructor, so it lets go of its port before
  // the link is destroyed.
  bslHost.reset();
  link.reset();
  linkPort_ = linkPort ? std::move(linkPort) : std::make_unique<PlatformSerialBackend>();
  hostPort_ = hostPort ? std::move(hostPort) : std::make_unique<PlatformSerialBackend>();
  pump_ = &pump;
  link = std::make_unique<Vesk_protocol>(*linkPort_, log, pump);
  bslHost = std::make_unique<VeskBSLHost>(*hostPort_, log, pump, &progress);
  // A negative status leaves the version and progress step at the values ApplyBuildConfiguration
  // set.
  if (bslHost->image.hostStatus >= 0) {
    ImageChanged();
  }
  return bslHost->image.hostStatus;
}

void UpdaterState::ImageChanged() {
  if (!bslHost) {
    return;
  }
  updaterFirmwareVersion = static_cast<uint32_t>(bslHost->image.imageVersion);
  // An empty image keeps the previous step instead of dividing by zero; a length of 63442 gives
  // 35328 / 63442 ≈ 0.557 per report.
  if (bslHost->image.imageLength > 0) {
    progressPerBlock = kProgressPerBlockNumerator / static_cast<float>(bslHost->image.imageLength);
  }
}

void ApplyBuildConfiguration(UpdaterState& state) {
  if (kBuildDigitalSensorMode) {
    SelectSensorType(state, kBuildSensorType);
    state.firstConnectWord = "Pelmirat and Digital Sensor";
    state.secondConnectWord = "Pelmirat";
    state.digitalSensorMode = true;
  } else {
    const DeviceTypeRow& row = DeviceTypeRowOf(kBuildImageDeviceType);
    state.productName = row.displayName;
    state.versionFinderPath = row.finderPath;
    state.firstConnectWord = state.productName;
    state.secondConnectWord = state.productName;
    state.digitalSensorMode = false;
  }
  state.windowCaption = state.productName + " Firmware Updater";
  state.progressStep = 1;
  // 35328 / 63442, the embedded OMB-3 image's text length; CreateEngines recomputes it from
  // the image actually carried.
  state.progressPerBlock = 0.55685508f;
  state.updaterFirmwareVersion = static_cast<uint32_t>(kBuildImageVersion);
}

}  // namespace vesk
