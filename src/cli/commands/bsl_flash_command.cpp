/*
 * Implements the bsl-flash subcommand. Run builds a boot-loader host over a LineRecorder on the
 * platform serial backend, optionally loads a TI-Text file, picks the device-type row and boot
 * speed, and refuses an image that does not fit that row's memory map before the port is opened.
 * It then probes the line, refuses a running firmware without --force and another kind's firmware
 * without --any-device-type, and either reports the plan (--dry-run) or connects, erases INFO and
 * flash, uploads, writes the vectors and waits for the device's command line. Progress and
 * failures go through ProgressOutput as text or JSON events, and FlashProgress lets Ctrl-C stop
 * the host mid-transfer.
 */
#include "cli/commands/bsl_flash_command.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_fit.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "cli/commands/bsl_flash_failures.h"
#include "cli/device_options.h"
#include "cli/firmware_file_warnings.h"
#include "cli/interrupt_request.h"
#include "cli/line_probe.h"
#include "cli/line_recorder.h"
#include "cli/progress_output.h"
#include "serial/platform_serial_backend.h"
#include "serial/timing.h"

namespace vesk::cli {
namespace {

// Handed to BSLConnect as its attempt count.
constexpr uint32_t kConnectAttempts = 3;
// Rounds of the probe before the flash; each restart poll uses a single round.
constexpr int kProbeAttempts = 2;
// The device is asked again and again until it has had its restart time and this much more: a
// slow start is no failure.
constexpr uint32_t kRestartGraceMs = 3000;
// Pause between restart probes: with a restart time of 2000 ms plus the 3000 ms grace, the loop
// probes for up to 5 s, about every 300 ms plus each probe's own time.
constexpr uint32_t kRestartPollMs = 300;
constexpr const char* kCliTag = "veskbsl-cli";

// Passes the host's progress reports to the output, and a stop request back to the host.
class FlashProgress final : public BslProgress {
 public:
  FlashProgress(ProgressOutput& output, const InterruptRequest& interrupt)
      : output_(output), interrupt_(interrupt) {}

  // kProgressErase is shown under the flash-erase step and any other kind under upload; the phase
  // is not used. Returning false once Ctrl-C is requested asks the host to stop.
  bool ReportProgress(uint32_t total, uint32_t done, int /*phase*/, char kind) override {
    output_.Progress(kind == kProgressErase ? FlashStepName(FlashStep::kEraseFlash)
                                            : FlashStepName(FlashStep::kUpload),
                     done, total);
    return !interrupt_.Requested();
  }

 private:
  ProgressOutput& output_;
  const InterruptRequest& interrupt_;
};

// Uppercase hex without prefix or padding, so 0x4400 gives "4400"; the cast shows a negative value
// as its unsigned bit pattern, -1 giving FFFFFFFF where unsigned is 32 bits.
std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// Only the speed that answered, as in "9600 baud".
std::string Speeds(const LineProbe& probe) {
  return std::to_string(probe.baud) + " baud";
}

// The kind a running firmware named, for people: "a Stomavex (SX 1.20)".
std::string RunningKind(const LineProbe& probe) {
  // The two special values are handled first, so only a named kind is looked up with
  // DeviceTypeRowOf.
  if (probe.deviceType == kDeviceTypeNotTold) {
    return "a device that did not say its kind";
  }
  if (probe.deviceType == kUnknownDeviceType) {
    return "a device this program does not know (\"" + probe.versionLine + "\")";
  }
  return std::string("a ") + DeviceTypeRowOf(probe.deviceType).displayName + " (" +
         probe.versionLine + ")";
}

// What answered, for people.
std::string Answered(const LineProbe& probe, const std::string& port) {
  // kNothing breaks out to the closing line, which also covers any value the switch does not name.
  switch (probe.answer) {
    case LineAnswer::kCommandLine:
      return "The device's own firmware answers on " + port + ": " + RunningKind(probe) +
             " (its command line, " + Speeds(probe) + ")";
    case LineAnswer::kBootLoaderWaiting:
      return "A VeskBSL boot loader waits for a connection on " + port + " (" + Speeds(probe) + ")";
    case LineAnswer::kBootLoaderConnected:
      return "A VeskBSL boot loader is already connected on " + port + " (" + Speeds(probe) + ")";
    case LineAnswer::kUnreadable:
      return "Something answers on " + port + ", but not readably at the speeds tried";
    case LineAnswer::kNothing:
      break;
  }
  return "Nothing answered on " + port + " yet";
}

// The segments an upload writes, for the dry run.
nlohmann::json SegmentsJson(const FirmwareImage& image) {
  nlohmann::json segments = nlohmann::json::array();
  // One entry per segment ImageSegments finds in the image text, with its start address and byte
  // count.
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    segments.push_back({{"address", segment.address}, {"bytes", segment.bytes}});
  }
  return segments;
}

std::string SegmentsText(const FirmwareImage& image) {
  std::string text;
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    char line[64];
    // The first segment has no separator and each later one gets ", "; the address has at least
    // five hex digits, so a segment at 0x4400 of 512 bytes gives "@04400 512 bytes".
    std::snprintf(line, sizeof line, "%s@%05X %u bytes", text.empty() ? "" : ", ",
                  static_cast<unsigned>(segment.address), static_cast<unsigned>(segment.bytes));
    text += line;
  }
  return text;
}

}  // namespace

// The checks on --device-type and --baud mean a given row is always in the table and a given speed
// one of the listed rates; the defaults -1 and 0 are not checked and mean "take it from the image
// or descriptor".
CLI::App* BslFlashCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "bsl-flash",
      "Rewrite a device's firmware through its VeskBSL boot loader: start the boot loader from "
      "the running firmware (or take over one that already listens), erase the INFO memory and "
      "the flash, upload the image and write the vectors. The rescue for a device whose update "
      "was interrupted. The image and what answers are checked before anything is erased.");
  AddPortOption(*sub, port_);
  sub->add_option("--firmware", firmwarePath_,
                  "Write this TI-Text file instead of the embedded image (name, device type and "
                  "version come from the file name)")
      ->type_name("FILE");
  sub->add_option("--device-type", deviceType_,
                  "Device-type table row whose memory map and boot-loader speed to use "
                  "(default: the image's device type)")
      ->type_name("ROW")
      ->check(CLI::Range(0, static_cast<int>(kDeviceTypeCount) - 1));
  sub->add_option("--baud", baud_,
                  "The boot loader's speed once started (default: the device type's)")
      ->type_name("RATE")
      ->check(CLI::IsMember({1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
  sub->add_flag("--dry-run", dryRun_,
                "Change nothing: check the image against the device type's memory map, ask what "
                "answers on the port (a carriage return only), and print what would be erased "
                "and written");
  sub->add_flag("--force", force_,
                "Rewrite a device whose own firmware answers (its settings are not saved; "
                "update saves and restores them)");
  sub->add_flag("--any-device-type", anyDeviceType_,
                "Rewrite a device whose firmware names another kind than the image is for "
                "(also needs --force; the device may not work afterwards)");
  sub->add_flag("--json", json_, "Print one JSON object per line (events) instead of text");
  AddLogOption(*sub, logPath_);
  sub->footer(
      "Exit status: 0 every step succeeded (with --dry-run: the image fits and a device "
      "answered); 1 the embedded image is damaged; 2 the firmware file could not be loaded; 4 "
      "the port could not be opened; 5 the device has no working boot loader; 6 the boot "
      "loader could not be reached (refused, or answering at another speed); 7 the device "
      "refused a command while erasing or writing; 8 the device stopped answering while "
      "erasing or writing; 9 stopped on request (Ctrl-C); 10 the image does not fit the "
      "device's memory map (nothing was sent); 11 nothing answered on the port; 12 "
      "transmission errors while erasing or writing; 13 the device's own firmware answers "
      "(not rewritten without --force); 14 the firmware was written, but the device restarted "
      "into its boot loader; 15 the device's firmware names another kind of device than the "
      "image is for (not rewritten without --any-device-type); 100 and above: the command line "
      "could not be read.");
  return sub;
}

int BslFlashCommand::Run() {
  // Text or JSON events, chosen from --json and whether standard output is a terminal.
  ProgressOutput output(ChooseOutputMode(json_, StdoutIsTerminal()), std::cout, std::cerr);
  // Read by FlashProgress during the erase and upload, and between steps after the connect and
  // after the INFO erase.
  InterruptRequest interrupt;
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);
  FlashProgress progress(output, interrupt);
  PlatformSerialBackend backend;
  // The recorder sits between host and backend and keeps what the line said; ExplainFlashFailure
  // reads it as evidence, and Forget clears it.
  LineRecorder line(backend);
  VeskBSLHost host(line, &log, DefaultPump(), &progress);

  // Every refusal and failure ends here: logged as told to the user, reported through the output,
  // and its exit status returned.
  auto tellUser = [&](const char* step, int32_t code, int exitCode, const std::string& text) {
    LogWrite(&log, kLogFailure, "ErrorOK Told User:", "%s", text.c_str());
    output.Failure(step, code, exitCode, text);
    return exitCode;
  };

  // A negative hostStatus means the embedded image could not be built; this is checked even when
  // --firmware will replace it.
  if (host.image.hostStatus < 0) {
    return tellUser("image", host.image.hostStatus, kFlashExitImageDamaged,
                    ImageConstructionErrorText(host.image.hostStatus, kBuildWindowCaption));
  }
  if (!firmwarePath_.empty()) {
    const int32_t loaded = BSLLoadTIFile(host.image, firmwarePath_, &log);
    // The file error text is followed, on its own line and in parentheses, by FileErrorReason's
    // text when it gives one.
    if (loaded < 0) {
      const std::string reason = FileErrorReason(loaded);
      return tellUser(
          "image", loaded, kFlashExitFileError,
          FirmwareFileErrorText(loaded, FileNameOf(firmwarePath_), kBuildWindowCaption) +
              (reason.empty() ? std::string() : "\n(" + reason + ")"));
    }
    if (host.image.imageDeviceType == kUnknownDeviceType && deviceType_ < 0) {
      // As the desktop program does: a file whose name names no known device is taken for
      // the kind of device this build updates.
      host.image.imageDeviceType = kBuildImageDeviceType;
    }
    // Warnings about the file do not stop the flash; each is logged and shown.
    for (const std::string& warning : FirmwareFileWarnings(firmwarePath_, host.image)) {
      LogWrite(&log, kLogResult, kCliTag, "Warning: %s", warning.c_str());
      output.Note("Warning: " + warning + ".");
    }
  }

  // A given --device-type wins over the image's: an image for row 3 written with --device-type 5
  // uses row 5's memory map and boot speed.
  const int row = deviceType_ >= 0 ? deviceType_ : host.image.imageDeviceType;
  DeviceDescriptor d;
  // The descriptor comes from the table alone; the device has not been asked anything yet.
  BuildDeviceDescriptor(row, kVersionNotAsked, d);
  // An unset --baud (0) falls back to the descriptor's boot speed.
  const auto baud = static_cast<uint32_t>(baud_ > 0 ? baud_ : d.bootBaud);
  // `five` comes from the descriptor and is passed to every erase and write call below.
  const bool five = d.extendedAddresses;
  const std::string image(ImageName(host.image));
  const std::string deviceName(DisplayNameOf(d));

  // A segment the device cannot take would only be refused after the erase, leaving a blank
  // device: refuse the image before anything is sent.
  std::string problem;
  // A negative result refuses the image; `problem` carries the reason into the message.
  if (CheckImageFitsDevice(host.image, d, &problem) < 0) {
    return tellUser("check", kBslOutOfRange, kFlashExitDoesNotFit,
                    "The image " + image + " does not fit the " + deviceName + " (device type " +
                        std::to_string(row) + "): " + problem +
                        ".\nNothing was sent to the device. Check --device-type and the "
                        "firmware file.");
  }

  LogWrite(&log, kLogResult, kCliTag, "bsl-flash of %s to %s (device type %d, boot speed %u)%s",
           image.c_str(), port_.c_str(), row, baud, dryRun_ ? " (dry run)" : "");
  // The start event goes out before the port is touched, so a JSON reader has the plan even when
  // the probe fails.
  output.Event("start", {{"port", port_},
                         {"image", image},
                         {"imageLength", host.image.imageLength},
                         {"deviceType", row},
                         {"deviceTypeName", deviceName},
                         {"baud", baud},
                         {"extendedAddresses", five},
                         {"dryRun", dryRun_},
                         {"log", logPath}});
  output.Note(std::string(dryRun_ ? "Dry run, nothing is changed: would write " : "Writing ") +
              image + " to the " + deviceName + " on " + port_ + " (device type " +
              std::to_string(row) + ", flash " + Hex(d.flashStart) + "-" + Hex(d.flashEnd) + ", " +
              std::to_string(baud) + " baud)");
  if (kBuildStandInImage && firmwarePath_.empty()) {
    output.Note(kStandInImageNotice);
  }

  // A carriage return changes nothing on any device, and tells a running firmware from a
  // waiting boot loader.
  std::vector<uint32_t> speeds = {kBslFirmwareBaud};
  // The firmware's speed is always probed first; the boot speed is added only when it differs, so
  // with both equal the list has one entry.
  if (baud != kBslFirmwareBaud) {
    speeds.push_back(baud);
  }
  output.Step("probe", "Asking what answers on " + port_);
  const LineProbe probe = ProbeLine(host, port_, speeds, kProbeAttempts);
  // Only a port that could not be opened ends here; any answer, including none, goes on to the
  // checks below.
  if (probe.opened < 0) {
    return tellUser("probe", probe.opened, kFlashExitPort,
                    PortOpenFailureText(port_, probe.opened, host.lastOpenError));
  }
  // deviceType and version are added only when the firmware named its kind.
  nlohmann::json probed = {{"answered", LineAnswerName(probe.answer)}, {"baud", probe.baud}};
  if (probe.deviceType != kDeviceTypeNotTold) {
    probed["deviceType"] = probe.deviceType;
    probed["version"] = probe.versionLine;
  }
  output.Event("probe", probed);
  output.StepDone("probe", Answered(probe, port_));

  const bool firmwareRuns = probe.answer == LineAnswer::kCommandLine;
  // Another kind's firmware in the device: this image would leave it without working firmware.
  const bool otherDeviceType = firmwareRuns && probe.deviceType != kDeviceTypeNotTold &&
                               probe.deviceType != row && !anyDeviceType_;
  // otherDeviceType does not depend on --force, so another kind is refused with its own status
  // even when --force is given; only --any-device-type lets it through.
  auto refuseOtherDeviceType = [&] {
    return tellUser("probe", 0, kFlashExitOtherDeviceType,
                    "The device on " + port_ + " is " + RunningKind(probe) + ", but the image " +
                        image + " is for the " + deviceName + " (device type " +
                        std::to_string(row) +
                        "): it would leave the device without working firmware.\nNothing was "
                        "sent to the device. Use the firmware file of the device's own kind, or "
                        "give --any-device-type (with --force) if you are certain.");
  };
  auto refuseRunningFirmware = [&] {
    return tellUser("probe", 0, kFlashExitFirmwareRuns,
                    "The device's own firmware answers on " + port_ +
                        ": it runs, so this is no rescue. bsl-flash would erase it without "
                        "saving its settings.\nUse veskbsl-cli update, which saves and restores "
                        "them, or give --force to rewrite it anyway.");
  };
  // The plan is printed before the answer is judged, so a dry run shows the erase and write ranges
  // even when it then ends with 11, 15 or 13; the refusals follow the same order as in the real
  // run.
  if (dryRun_) {
    output.Event("plan", {{"eraseInfo",
                           {{"start", d.infoStart},
                            {"segments", d.infoSegments},
                            {"segmentSize", d.infoSegmentSize}}},
                          {"eraseFlash", {{"start", d.flashStart}, {"end", d.flashEnd}}},
                          {"write", SegmentsJson(host.image)},
                          {"vectors", kVectorCount}});
    output.Note("The image fits the " + deviceName + "'s memory map.");
    output.Note("Would erase " + std::to_string(d.infoSegments) + " INFO segments of " +
                std::to_string(d.infoSegmentSize) + " bytes from " + Hex(d.infoStart) +
                " and the flash from " + Hex(d.flashStart) + " to " + Hex(d.flashEnd) + ".");
    output.Note("Would write " + SegmentsText(host.image) +
                ", then the 16 vectors, and the device would restart.");
    // Silence ends only the dry run; the real run goes on to BSLConnect, whose failure is then
    // explained.
    if (probe.answer == LineAnswer::kNothing) {
      return tellUser("probe", kBslNoAnswer, kFlashExitNothingAnswered,
                      ExplainFlashFailure(FlashStep::kConnect, kBslNoAnswer, port_).message);
    }
    if (otherDeviceType) {
      return refuseOtherDeviceType();
    }
    if (firmwareRuns && !force_) {
      return refuseRunningFirmware();
    }
    output.Note("Dry run: nothing on the device was changed.");
    output.Event("done", {{"dryRun", true}});
    return 0;
  }
  if (otherDeviceType) {
    return refuseOtherDeviceType();
  }
  if (firmwareRuns && !force_) {
    return refuseRunningFirmware();
  }
  if (firmwareRuns) {
    // The firmware's answers to the probe's questions ("ERROR" from one that does not know
    // "get -ver") say nothing about how it takes "boot".
    line.Forget();
  }
  // The clock starts here, after the checks and the probe.
  const auto began = std::chrono::steady_clock::now();

  // Explains the failure from the step, the code and the line's evidence at the firmware speed,
  // and disconnects the host; a port failure at connect gets the open-error text instead of the
  // generic message.
  auto fail = [&](FlashStep step, int32_t code) {
    const FlashFailure failure =
        ExplainFlashFailure(step, code, port_, line.Evidence(kBslFirmwareBaud), baud);
    BSLDisconnect(host);
    if (step == FlashStep::kConnect && failure.exitCode == kFlashExitPort) {
      return tellUser(FlashStepName(step), code, failure.exitCode,
                      PortOpenFailureText(port_, code, host.lastOpenError));
    }
    return tellUser(FlashStepName(step), code, failure.exitCode, failure.message);
  };

  output.Step(FlashStepName(FlashStep::kConnect), "Connecting to the boot loader");
  // A negative result is an error code; anything else is the boot loader's version.
  const int32_t version = BSLConnect(host, port_.c_str(), baud, true, kConnectAttempts);
  if (version < 0) {
    return fail(FlashStep::kConnect, version);
  }
  // From here on the line's evidence is about the boot loader's answers alone.
  line.Forget();
  output.Event("connected", {{"bootLoaderVersion", version}});
  output.StepDone(FlashStepName(FlashStep::kConnect),
                  "Connected to VeskBSL version " + std::to_string(version));
  // A stop requested while connecting takes effect here, before anything is erased.
  if (interrupt.Requested()) {
    return fail(FlashStep::kConnect, kBslCancelled);
  }

  output.Step(FlashStepName(FlashStep::kEraseInfo), "Erasing the INFO memory");
  int32_t r = BSLEraseINFO(host, d.infoStart, d.infoSegments, d.infoSegmentSize, five);
  if (r < 0) {
    return fail(FlashStep::kEraseInfo, r);
  }
  output.StepDone(FlashStepName(FlashStep::kEraseInfo),
                  "Erased " + std::to_string(d.infoSegments) + " INFO segments");
  // The last check between steps; from here a stop can only come through FlashProgress during the
  // flash erase and upload.
  if (interrupt.Requested()) {
    return fail(FlashStep::kEraseInfo, kBslCancelled);
  }

  output.Step(FlashStepName(FlashStep::kEraseFlash), "Erasing the flash memory");
  r = BSLEraseFlash(host, d.flashStart, d.flashEnd, five);
  if (r < 0) {
    return fail(FlashStep::kEraseFlash, r);
  }
  output.StepDone(FlashStepName(FlashStep::kEraseFlash), "Erased the flash memory");

  output.Step(FlashStepName(FlashStep::kUpload), "Writing the firmware");
  // Sends host.image, which holds either the loaded file or the embedded image.
  r = BSLSendFirmware(host, five);
  if (r < 0) {
    return fail(FlashStep::kUpload, r);
  }
  output.StepDone(FlashStepName(FlashStep::kUpload), "Wrote the firmware");

  // The vectors end the boot loader's work: the device restarts with the new firmware, often
  // before its acknowledgement gets out, so a missing one is no failure.
  output.Step("vectors", "Writing the vectors and restarting the device");
  const bool acknowledged = BSLSendVectors(host) > 0;
  // The host lets go of the line before the restart probes.
  BSLDisconnect(host);
  output.StepDone("vectors", acknowledged
                                 ? "The device took the vectors and restarts"
                                 : "The device restarted without acknowledging the vectors");

  // The time of the rewrite itself, from connecting to the vectors (as it always was measured).
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  // Whether the new firmware runs: it answers with its command line once it has restarted; a
  // boot loader answering instead means the firmware does not start.
  // A boot loader may answer for a moment while the device starts; only the command line ends
  // the wait early, and the answer at the end of the wait is the one that counts.
  output.Step("restart", "Waiting for the device to restart");
  // A negative restartWaitMs counts as zero, so the wait is at least the 3000 ms grace; a restart
  // time of 2500 ms sets the deadline 5.5 s away.
  const auto restartDeadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(std::max(d.restartWaitMs, 0) + kRestartGraceMs);
  LineProbe after;
  // The do-while probes at least once, however close the deadline.
  do {
    after = ProbeLine(host, port_, speeds, 1);
    if (after.answer == LineAnswer::kCommandLine) {
      break;
    }
    DelayMs(kRestartPollMs, DefaultPump());
  } while (std::chrono::steady_clock::now() < restartDeadline);
  output.Event("restart", {{"answered", LineAnswerName(after.answer)}});
  // Either boot-loader state at the end of the wait means the new firmware did not start: exit 14.
  if (after.answer == LineAnswer::kBootLoaderWaiting ||
      after.answer == LineAnswer::kBootLoaderConnected) {
    return tellUser("restart", kBslWaiting, kFlashExitNoRestart,
                    "The firmware was written, but the device restarted into its boot loader: "
                    "the new firmware does not start.\nCheck the firmware file and "
                    "--device-type, then run bsl-flash again.");
  }
  if (after.answer == LineAnswer::kCommandLine) {
    output.StepDone("restart", "The device restarted: its own firmware's command line answers");
  } else {
    const std::string warning =
        "Could not confirm the restart: nothing readable answered on " + port_ + " after " +
        std::to_string((std::max(d.restartWaitMs, 0) + kRestartGraceMs) / 1000) +
        " s. Check the device (veskbsl-cli info) before relying on it.";
    LogWrite(&log, kLogFailure, kCliTag, "%s", warning.c_str());
    output.StepDone("restart", "Warning: " + warning);
  }

  char summary[64];
  // %.0f rounds to whole seconds, and the summary is the same whether or not the restart was
  // confirmed.
  std::snprintf(summary, sizeof summary, "Successfully updated firmware in %.0f seconds.", seconds);
  LogWrite(&log, kLogResult, kCliTag, "%s", summary);
  output.Note(summary);
  // restartWaitMs is reported as the descriptor holds it, without the clamp to zero used for the
  // deadline.
  output.Event("done", {{"seconds", seconds},
                        {"vectorsAcknowledged", acknowledged},
                        {"restart", LineAnswerName(after.answer)},
                        {"restartWaitMs", d.restartWaitMs}});
  return 0;
}

}  // namespace vesk::cli
