/*
 * Builds veskbsl-sim's command-line devices: loggers and readers, the Rvan behind a Wq3 radio
 * modem, and the instruments, whose firmware has a real boot loader behind it. Devices lists every
 * kind's presets. AddOptions registers the options and keeps the app. Make picks a preset by
 * device name, trying the instrument table first, and lays the options over its
 * CommandLineDeviceConfig. It then builds an InstrumentModel, a RadioModemModel or a
 * CommandLineDeviceModel. Instruments also read --battery, --expect-firmware and the boot-loader
 * frame options from the stored app by name, since other families register those.
 */
#include "app/command_line_family.h"

#include "app/bootloader_family.h"

#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"
#include "models/radio_modem.h"

namespace vesk::sim {
namespace {

// Not itself a preset name: Make builds it from the "rvan" preset.
constexpr const char* kRadioDevice = "radio-rvan";

}  // namespace

std::vector<std::pair<std::string, std::string>> CommandLineFamily::Devices() const {
  std::vector<std::pair<std::string, std::string>> devices = CommandLineDeviceKinds();
  devices.emplace_back(kRadioDevice,
                       "Wq3 radio modem; a sleeping Rvan on rch 3, rsch 1A2B answers over the air");
  // Each instrument is a copy taken from the returned list, so appending to its description and
  // moving it out leave the instrument table untouched.
  for (auto& instrument : InstrumentKinds()) {
    instrument.second += "; boot loader behind \"boot OIEM\"";
    devices.push_back(std::move(instrument));
  }
  return devices;
}

void CommandLineFamily::AddOptions(CLI::App& app) {
  app_ = &app;
  auto* group = app.add_option_group("Command-line devices",
                                     "Options of the loggers, readers and radio-rvan");
  group->add_option("--device-name", name_, "The device's name (\"get -i\")");
  group->add_option("--firmware-version", version_, "The version it reports, e.g. 2.02");
  group->add_flag("--echo-commands", echo_, "Send every command line back before its answer");
  group->add_option("--silent-after-commands", silentAfter_,
                    "Hear nothing after this many command lines");
  // Only takes effect when --silent-after-commands is above 0.
  group->add_option("--silent-for-commands", silentFor_,
                    "...for this many lines, then answer again (0: for good)");
  group->add_flag("--data-flash-fail", dataFlashFails_,
                  "Answer the erase confirmation with \"DataFlash FAIL\"");
  group
      ->add_option("--boot-loader", bootLoader_,
                   "Start in the resident boot loader: waiting (for a connection) or active "
                   "(connected); an instrument's boot loader holds its flash and can be "
                   "rewritten, the others give the boot loader's answers")
      ->check(CLI::IsMember({"waiting", "active"}));
  group
      ->add_option("--login-answer", loginAnswer_,
                   "How the access-code login is confirmed: ok (\"OK\"), code (the code "
                   "itself) or prompt (the prompt alone)")
      ->check(CLI::IsMember({"ok", "code", "prompt"}));
  group->add_option("--refuse", refused_,
                    "Answer this command (e.g. \"get -w\") with ERROR (or as --refuse-as says)");
  group
      ->add_option("--refuse-as", refusalWord_,
                   "The word --refuse answers with: ERROR, ? or Unsupported (devices refuse in "
                   "each of these forms)")
      ->check(CLI::IsMember({"ERROR", "?", "Unsupported"}));
  group->add_option("--answer-error", mixedCaseErrors_,
                    "Answer this command (e.g. \"get -adc\") with the mixed-case \"Error\" "
                    "some firmware gives for a value it cannot read");
  group->add_flag("--relay", relay_, "radio-rvan: a relay on the channel repeats every query");
  group->add_option("--wake-returns", wakeReturns_,
                    "radio-rvan: carriage returns the sleeping device needs to wake");
}

std::unique_ptr<DeviceModel> CommandLineFamily::Make(const std::string& device) {
  const bool radio = device == kRadioDevice;
  // A name is looked up as an instrument first, so a name that both tables know becomes an
  // instrument.
  std::optional<CommandLineDeviceConfig> config = InstrumentPreset(device);
  const bool instrument = config.has_value();
  if (!instrument) {
    // radio-rvan takes the plain "rvan" preset; the modem wraps it further down.
    config = CommandLineDevicePreset(radio ? std::string("rvan") : device);
  }
  if (!config) {
    // A name that neither table knows gives null and no device.
    return nullptr;
  }
  if (!name_.empty()) {
    // Stored under the "i" setting, the one "get -i" reports.
    config->settings["i"] = name_;
  }
  if (!version_.empty()) {
    config->versionNumber = version_;
  }
  config->echoCommands = echo_;
  // A count of 0 keeps the preset's behaviour, and only then is the silence length skipped too.
  if (silentAfter_ > 0) {
    config->silentAfterCommands = silentAfter_;
    config->silentForCommands = silentFor_;
  }
  config->dataFlashFails = dataFlashFails_;
  // An instrument has a real boot loader with its flash behind its firmware: it is left there.
  // The other devices answer as a boot loader would.
  BootloaderMode instrumentStart = BootloaderMode::kApplication;
  // The two targets differ: the emulated state uses kActive for "active", while an instrument's
  // real boot loader starts kConnected.
  if (bootLoader_ == "waiting") {
    config->bootLoader = BootLoaderState::kWaiting;
    instrumentStart = BootloaderMode::kWaiting;
  } else if (bootLoader_ == "active") {
    config->bootLoader = BootLoaderState::kActive;
    instrumentStart = BootloaderMode::kConnected;
  }
  // Any value other than "code" or "prompt", the default "ok" included, gives kOk.
  config->loginAnswer = loginAnswer_ == "code"     ? LoginAnswer::kCode
                        : loginAnswer_ == "prompt" ? LoginAnswer::kPromptOnly
                                                   : LoginAnswer::kOk;
  for (const std::string& command : refused_) {
    // Each refused command is answered with a carriage return, the word, a carriage return and the
    // prompt, for example "\rERROR\r>".
    config->faults.push_back({command, "\r" + refusalWord_ + "\r>", -1});
  }
  for (const std::string& command : mixedCaseErrors_) {
    config->faults.push_back({command, "\rError\r>", -1});
  }
  if (instrument) {
    // Instruments drop the emulated boot loader set above. instrumentStart carries the choice to
    // their real boot loader instead.
    config->bootLoader = BootLoaderState::kNone;
    BootloaderOptions boot = InstrumentBootOptions(*config);
    boot.start = instrumentStart;
    if (app_ != nullptr) {
      // --battery is registered by SensorFamily. A null lookup, or an option that was not given,
      // keeps the preset's battery level.
      const CLI::Option* battery = app_->get_option_no_throw("--battery");
      if (battery != nullptr && battery->count() > 0) {
        config->batteryPercent = battery->as<int>();
      }
      const CLI::Option* image = app_->get_option_no_throw("--expect-firmware");
      if (image != nullptr && image->count() > 0) {
        boot.expected = LoadExpectedImage(image->as<std::string>());
      }
      // Runs after the image is loaded, so the shared frame faults and answer forms override the
      // instrument's boot defaults.
      ApplySharedBootLoaderOptions(*app_, boot);
    }
    return std::make_unique<InstrumentModel>(std::move(*config), std::move(boot));
  }
  if (radio) {
    // Defaults to 200 carriage returns unless --wake-returns says otherwise.
    config->wakeCarriageReturns = wakeReturns_;
    RadioModemConfig modem;
    modem.relayRepeatsQuery = relay_;
    return std::make_unique<RadioModemModel>(modem, std::move(*config));
  }
  return std::make_unique<CommandLineDeviceModel>(std::move(*config));
}

}  // namespace vesk::sim
