/*
 * Turns veskbsl-sim's boot-loader options into a BootloaderDevice. AddOptions registers them in
 * one group and keeps the CLI::App. Make runs after parsing: it starts from the chosen device-type
 * row's defaults, lays the given options over them, then reads the frame faults and answer forms
 * back from the app by name through ApplySharedBootLoaderOptions. The instrument and sensor
 * families call that function too, so those options reach their boot loaders as well.
 * ParseFrameChoice reads the LETTER:N form for both the option check and the appliers, and
 * LoadExpectedImage reads the --expect-firmware image.
 */
#include "app/bootloader_family.h"

#include <stdexcept>

#include "bsl/device_type_table.h"
#include "bsl/embedded_firmware.h"
#include "bsl/ti_text.h"

namespace vesk::sim {

// Needs a letter from g, @, W, X or V, a colon and at least one more character. For example "W:3"
// gives letter 'W' and occurrence 3, while "Q:1", "W:0" and "W:3x" all give false.
bool ParseFrameChoice(const std::string& text, char& letter, uint32_t& occurrence) {
  if (text.size() < 3 || text[1] != ':' ||
      std::string("g@WXV").find(text[0]) == std::string::npos) {
    return false;
  }
  try {
    size_t used = 0;
    // stoul throws when no number starts the text, which the catch turns into false. `used`
    // catches trailing text that stoul would otherwise ignore, and the 1000000 cap keeps the value
    // inside uint32_t.
    const unsigned long n = std::stoul(text.substr(2), &used);
    if (used != text.size() - 2 || n == 0 || n > 1000000) {
      return false;
    }
    // Both outputs are written only after every check has passed, so a failed parse leaves the
    // caller's earlier values as they were.
    letter = text[0];
    occurrence = static_cast<uint32_t>(n);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// "embedded" loads the program's built-in image, and any other value is a TI-Text path. Either
// failure throws, so Make stops instead of building a device with no image to compare against.
ExpectedImage LoadExpectedImage(const std::string& value) {
  FirmwareImage image;
  if (value == "embedded") {
    if (LoadEmbeddedFirmware(image) != 0) {
      throw std::runtime_error("the embedded image is damaged");
    }
  } else if (BSLLoadTIFile(image, value, nullptr) != 1) {
    throw std::runtime_error("cannot read the TI-Text file " + value);
  }
  return ExpectedImage{std::string(ImageName(image)), image.imageVersion, image.imageText,
                       image.vectors};
}

// The check of every option that names one frame as LETTER:N.
const CLI::Validator kFrameChoice(
    [](const std::string& text) {
      // CLI11 reads an empty result as success and any other text as the error message. The parsed
      // values are thrown away here because the appliers parse the text again.
      char letter = 0;
      uint32_t n = 0;
      return ParseFrameChoice(text, letter, n) ? std::string()
                                               : std::string("expected LETTER:N, e.g. W:3");
    },
    "LETTER:N");

bool ParseRefusal(const std::string& text, BootloaderOptions& options) {
  return ParseFrameChoice(text, options.refuseLetter, options.refuseOccurrence);
}

void ApplySharedBootLoaderOptions(const CLI::App& app, BootloaderOptions& options) {
  // get_option_no_throw gives null for an option no family registered. That case, like an option
  // never given on the command line, yields an empty string, so its setting is skipped.
  const auto given = [&](const char* name) {
    const CLI::Option* option = app.get_option_no_throw(name);
    return option != nullptr && option->count() > 0 ? option->as<std::string>() : std::string();
  };
  if (const std::string refuse = given("--refuse-frame"); !refuse.empty()) {
    // The result is ignored, because a malformed value leaves the refusal fields unchanged.
    ParseRefusal(refuse, options);
  }
  if (const std::string late = given("--late-answer"); !late.empty()) {
    ParseFrameChoice(late, options.lateLetter, options.lateOccurrence);
  }
  if (const std::string stray = given("--stray-answer"); !stray.empty()) {
    ParseFrameChoice(stray, options.strayLetter, options.strayOccurrence);
  }
  if (const std::string answer = given("--boot-answer"); !answer.empty()) {
    options.startedAnswer = answer;
  }
  if (const std::string answer = given("--refusal-answer"); !answer.empty()) {
    // Only the first character is kept; the option's check allows just "-" or "?".
    options.refusalAnswer = answer[0];
  }
}

std::vector<std::pair<std::string, std::string>> BootloaderFamily::Devices() const {
  return {{"bootloader",
           "a device with the VeskBSL boot loader and a flash memory model "
           "(application firmware answers \"boot OIEM\")"}};
}

void BootloaderFamily::AddOptions(CLI::App& app) {
  // Kept for Make, which reads the shared options from it after parsing.
  app_ = &app;
  auto* group = app.add_option_group(
      "Boot loader",
      "Options of --device bootloader; the frame faults (--refuse-frame, --late-answer, "
      "--stray-answer) and answer forms (--boot-answer, --refusal-answer) also act on the boot "
      "loaders of the instruments and digital sensors");
  group
      ->add_option("--device-type", deviceType_,
                   "Device-type table row whose memory map, boot speed and restart time the "
                   "device has (default: the embedded image's, 10)")
      ->check(CLI::Range(0, static_cast<int>(kDeviceTypeCount) - 1));
  group
      ->add_option("--start", start_,
                   "Where the device starts: application, waiting (boot loader waiting for a "
                   "connection) or connected (boot loader already connected)")
      ->check(CLI::IsMember({"application", "waiting", "connected"}));
  group->add_flag("--no-bootloader", noBootLoader_,
                  "The device has no boot loader: it answers \"VeskBSL MISSING\"");
  group->add_flag("--refuse-boot", refuseBoot_, "The firmware answers \"boot\" with \"ERROR\"");
  group
      ->add_option("--refuse-frame", refuseFrame_,
                   "Refuse one frame once, e.g. W:3 for the third \"W\" (answer \"-\", or as "
                   "--refusal-answer says)")
      ->check(kFrameChoice);
  group
      ->add_option("--late-answer", lateFrame_,
                   "Answer one frame once only after 1.3 s, when the host no longer waits for "
                   "it, e.g. W:3 for the third \"W\" (the frame itself is carried out)")
      ->check(kFrameChoice);
  group
      ->add_option("--stray-answer", strayFrame_,
                   "Follow the answer to one frame once with a stray \"+\" nobody asked for, "
                   "e.g. W:3 for the third \"W\"")
      ->check(kFrameChoice);
  group
      ->add_option("--boot-answer", bootAnswer_,
                   "How the firmware confirms that it starts its boot loader: OK or $$ (as "
                   "firmware of either kind does)")
      ->check(CLI::IsMember({"OK", "$$"}));
  group
      ->add_option("--refusal-answer", refusalAnswer_,
                   "How the boot loader refuses a frame (--refuse-frame): - or ? (as boot "
                   "loaders of either kind do)")
      ->check(CLI::IsMember({"-", "?"}));
  group->add_flag("--no-vector-ack", noVectorAck_,
                  "Take the vectors and restart without answering \"+\"");
  group
      ->add_option("--restart-ms", restartMs_,
                   "How long the device is silent after taking the vectors (default: the "
                   "row's restart time)")
      ->check(CLI::Range(0, 600000));
  group->add_option("--bsl-version", bslVersion_, "Version the boot loader reports to \"g\"")
      ->check(CLI::Range(1, 99999));
  group->add_flag("--blank", blank_, "Start with erased flash instead of an old firmware");
  group->add_option("--expect-firmware", expect_,
                    "With --dump-state, compare the flash with this TI-Text file, or with the "
                    "embedded image when the value is \"embedded\"; an instrument's new "
                    "firmware reports this image's version once the flash holds it whole, "
                    "and fails its power-on test otherwise");
}

std::unique_ptr<DeviceModel> BootloaderFamily::Make(const std::string& /*device*/) {
  // -1 means the option was not given, so the row of the built-in firmware's device type is used.
  const int row = deviceType_ >= 0 ? deviceType_ : BuiltInFirmware().deviceType;
  // Row defaults come first so each option below overrides them. "application" leaves the row's
  // own start mode in place.
  BootloaderOptions options = BootloaderOptionsForRow(row);
  if (start_ == "waiting") {
    options.start = BootloaderMode::kWaiting;
  } else if (start_ == "connected") {
    options.start = BootloaderMode::kConnected;
  }
  options.hasBootLoader = !noBootLoader_;
  options.refuseBoot = refuseBoot_;
  options.acknowledgeVectors = !noVectorAck_;
  // Only a given value replaces the row's restart time.
  if (restartMs_ >= 0) {
    options.restartTime = std::chrono::milliseconds(restartMs_);
  }
  options.bootLoaderVersion = bslVersion_;
  options.oldFirmware = !blank_;
  // With no stored app, the frame faults and answer forms keep the values from the row.
  if (app_ != nullptr) {
    ApplySharedBootLoaderOptions(*app_, options);
  }
  // Loaded last; a file that cannot be read throws out of Make.
  if (!expect_.empty()) {
    options.expected = LoadExpectedImage(expect_);
  }
  return std::make_unique<BootloaderDevice>(std::move(options));
}

}  // namespace vesk::sim
