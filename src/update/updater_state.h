// UpdaterState: everything one update run works on: the user's choices, the product this
// program updates, the paths, the chosen port, the engine objects and the progress bookkeeping.
//
// It is an object, not a global: each port that is being updated has its own, so two updates in
// one process never see each other. The desktop program keeps one per window; the command line
// makes one per `update` run.
//
// Life of a state:
//   UpdaterState state;
//   ApplyBuildConfiguration(state);            // product, sensor type, image version, ...
//   state.log = &log;  state.dataFolder = ...;  state.commPortName = ...;
//   state.CreateEngines(...);                  // the device link and the boot-loader host
//   RunUpdate(state, frontEnd);                // as often as the user presses Start
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bsl/bsl_progress.h"
#include "bsl/device_type_table.h"
#include "serial/comm_port_enum.h"
#include "serial/message_pump.h"
#include "serial/serial_backend.h"

namespace vesk {

class Vesk_protocol;
class VeskLog;
class UpdateFrontEnd;
class SettingsFileLock;
struct UpdaterState;
struct VeskBSLHost;

// The progress a full run has reached at its fixed points.
inline constexpr int kProgressUploadStart = 21;
inline constexpr int kProgressUploadSpan = 70;  // the upload carries the bar from 21 to about 91
inline constexpr int kProgressAfterUpload = 92;
// The text length the upload span is divided by: `progressPerBlock` is this divided by the
// image text's length (35328 / 63442 characters of the OMB-3 3.26 image = 0.55685508).
inline constexpr float kProgressPerBlockNumerator = 35328.0f;

// The boot-loader host's progress callback: hands the host's erase and upload reports to
// ReportProgress with the state and the front end of the run in progress.
class UpdateProgress final : public BslProgress {
 public:
  explicit UpdateProgress(UpdaterState& state) : state_(state) {}
  bool ReportProgress(uint32_t total, uint32_t done, int phase, char kind) override;

 private:
  UpdaterState& state_;
};

struct UpdaterState {
  UpdaterState();
  ~UpdaterState();
  UpdaterState(const UpdaterState&) = delete;
  UpdaterState& operator=(const UpdaterState&) = delete;

  // --- Flags --------------------------------------------------------------------------------
  // An update is running (RunUpdate sets and clears it; a window asks it before closing).
  std::atomic<bool> busy{false};
  // Cleared when the user wants the program to stop (the window is closing): the boot-loader
  // host then ends its current operation with -40. RunUpdate sets it at the start of a run.
  std::atomic<bool> keepGoing{true};
  // The build updates digital sensors behind a reader (true) or instruments (false).
  bool digitalSensorMode = false;
  // Service mode ("-rep", `--rep`): another firmware file may be chosen, and a failed settings
  // save or a refused version window may be overridden.
  bool repMode = false;
  // Factory mode ("-factory", `--factory`): implies repMode; the sensor type may be chosen, the
  // serial number replaced and the data erase skipped.
  bool factoryMode = false;
  bool findAllCommPorts = false;
  bool verboseLog = true;
  // Instrument update only: give the device the serial number `newSerialNumber`.
  bool replaceSerialNumber = false;
  std::string newSerialNumber;
  // Instrument update only: leave the device's stored measurement data alone.
  bool dontEraseData = false;

  // --- Names and paths ----------------------------------------------------------------------
  // The product being updated ("OMB-3 Rain Gauge"); used in every message and status text.
  std::string productName;
  // The window caption: the start-up product name followed by " Firmware Updater". Choosing
  // another sensor type changes productName but not the caption.
  std::string windowCaption;
  // The two words the instruction lines are built from ("Pelmirat and Digital Sensor" and
  // "Pelmirat" for a sensor build; the product name twice for an instrument build).
  std::string firstConnectWord;
  std::string secondConnectWord;
  std::string commPortName;
  // Folder of the log and the settings file.
  std::string dataFolder;
  // The settings file of the running update: the device's own file in dataFolder
  // (device_settings_file.h), empty until the run knows the device. Locked by settingsLock for
  // the run.
  std::string settingsFilePath;
  std::unique_ptr<SettingsFileLock> settingsLock;
  // A settings file the user named for a device that cannot say who it is (`--settings-file`);
  // empty: the run picks an unfinished run's file or asks.
  std::string chosenSettingsFile;
  std::string errorLogPath;
  // URL path of the version check for the product ("/versionfinder/OMB3-Firmware.txt").
  std::string versionFinderPath;

  // --- The port list ------------------------------------------------------------------------
  std::vector<CommPortEntry> portList;
  int32_t selectedPortIndex = 0;
  // The description of the chosen port as the messages quote it: the list entry at
  // selectedPortIndex, or the port's name when it is not listed (a port given on the command
  // line).
  std::string PortDescription() const;

  // --- Engines ------------------------------------------------------------------------------
  // Not owned; may be null (then nothing is logged).
  VeskLog* log = nullptr;
  // Created by CreateEngines; live as long as the state.
  std::unique_ptr<Vesk_protocol> link;
  std::unique_ptr<VeskBSLHost> bslHost;
  // What the update procedures know about the connected device.
  DeviceDescriptor descriptor;

  // Creates the device link and the boot-loader host, each on its own serial port object
  // (`linkPort`, `hostPort`; null for the platform's ports), waiting through `pump` (which must
  // outlive the state). Reads the image's version into updaterFirmwareVersion and sets
  // progressPerBlock from the image's length. Returns the host's construction status: 0 sound,
  // -60 no buffers, -101 the embedded image is damaged.
  int32_t CreateEngines(std::unique_ptr<SerialBackend> linkPort = nullptr,
                        std::unique_ptr<SerialBackend> hostPort = nullptr,
                        MessagePump& pump = DefaultPump());
  // The pump the engines were created with (the procedures' pauses go through it).
  MessagePump& pump() const { return *pump_; }

  // After a firmware file was loaded into bslHost->image: the version and the progress step
  // follow the new image.
  void ImageChanged();

  // --- Progress bookkeeping -----------------------------------------------------------------
  // Bar step per erase report.
  int32_t progressStep = 1;
  // Bar advance per upload report (single precision, as the bar has always been computed).
  float progressPerBlock = 0.0f;
  // Running bar position during the upload.
  float progressPosition = 0.0f;

  // Version number (major*100 + minor*10 + patch) of the image to be loaded.
  uint32_t updaterFirmwareVersion = 0;
  // The user chose to go on without saved settings.
  bool settingsNotRetrieved = false;
  // The settings of this run were written back to the device: only then may the settings file
  // be deleted (RunUpdate). Set by the procedures.
  bool settingsRestored = false;
  // The selected digital-sensor type code (94 for the OMB-3).
  int32_t sensorType = 0;

  // --- The run in progress ------------------------------------------------------------------
  // The front end of the running update (set by RunUpdate for its duration; null otherwise).
  UpdateFrontEnd* frontEnd = nullptr;
  // The host's progress callback; forwards to ReportProgress.
  UpdateProgress progress{*this};

 private:
  std::unique_ptr<SerialBackend> linkPort_;
  std::unique_ptr<SerialBackend> hostPort_;
  MessagePump* pump_ = &DefaultPump();
};

// FormShow's build configuration: product name, window caption, connect words, mode, sensor
// type and version-finder path, progress step and image version, for the build this program
// was compiled as (a digital-sensor build or an instrument build).
void ApplyBuildConfiguration(UpdaterState& state);

}  // namespace vesk
