/*
 * Turns a failed step of the bsl-flash command into an exit status and a message for the user.
 * ExplainFlashFailure is the entry point. It reports a cancellation first, whatever the step. It
 * then splits connect failures into port-open errors and boot-loader protocol results, and sorts
 * the later steps by result code into refusal, garbled line, image that does not fit, or silence.
 * For a connect failure, ExplainConnect reads the LineEvidence recorded during the step to tell
 * silence, a wrong speed, a firmware that would not start its boot loader and a device without a
 * working loader apart, while Doing and LeftBehind supply the wording for each step.
 */
#include "cli/commands/bsl_flash_failures.h"

#include "bsl/bsl_host.h"
#include "cli/commands/bsl_flash_command.h"
#include "cli/device_options.h"

namespace vesk::cli {
namespace {

// Appended to the messages for steps after the connection, where the device is left in its boot
// loader and running bsl-flash again continues the rescue.
constexpr std::string_view kRerunHint =
    "The device stays in its boot loader: check the cable and the power, then run bsl-flash "
    "again to finish the rescue.";

// Gives the phrase that follows "while" in a message; the fallback after the switch covers a value
// outside the four enumerators.
const char* Doing(FlashStep step) {
  switch (step) {
    case FlashStep::kConnect:
      return "connecting";
    case FlashStep::kEraseInfo:
      return "erasing the INFO memory";
    case FlashStep::kEraseFlash:
      return "erasing the flash memory";
    case FlashStep::kUpload:
      return "writing the firmware";
  }
  return "working";
}

// What a stop leaves behind, stage by stage.
const char* LeftBehind(FlashStep step) {
  // Used only in the cancellation message, right after "Stopped on request while ..."; a value
  // outside the enum returns an empty string, so nothing follows that sentence.
  switch (step) {
    case FlashStep::kConnect:
      return "Nothing was erased or written. The device may wait in its boot loader: run "
             "bsl-flash again to rewrite it, or switch it off and on to leave the boot loader.";
    case FlashStep::kEraseInfo:
      return "The INFO memory is partly erased and the firmware is not yet written; the device "
             "waits in its boot loader: run bsl-flash again to finish the rescue.";
    case FlashStep::kEraseFlash:
      return "The flash memory is partly erased, so the device cannot start its firmware; it "
             "waits in its boot loader: run bsl-flash again to finish the rescue.";
    case FlashStep::kUpload:
      return "The device's memory is only partly written; run bsl-flash again to finish the "
             "rescue.";
  }
  return "";
}

// Results of the boot-loader protocol itself; every other result of BSLConnect comes from
// opening the port.
bool IsProtocolResult(int32_t code) {
  switch (code) {
    case kBslRefused:
    case kBslMissingArgument:
    case kBslOutOfRange:
    case kBslNoAnswer:
    case kBslNoAttempt:
    case kBslCancelled:
    case kBslActive:
    case kBslWaiting:
    case kBslUnreachable:
    case kBslMissing:
      return true;
    default:
      return false;
  }
}

// A boot loader that refuses a command refuses it every time; one that takes a command on the
// second try, that does not recognise a command letter at all, or whose answers come garbled,
// is hearing a damaged line.
bool LineGarbles(const LineEvidence& line) {
  // Any one of the three signs is enough; a refusal with none of them is reported by the caller as
  // a real refusal.
  return line.goodAfterFailed || line.strayAnswers > 0 || line.unreadableBytes > 0;
}

// The checks run from the strongest evidence to the weakest and the first match wins. For example,
// zero bytes received gives "Nothing answered" even when `code` is kBslMissing. `error` is the "
// (error N)" suffix built by the caller.
FlashFailure ExplainConnect(int32_t code, const std::string& name, const std::string& error,
                            const LineEvidence& line, uint32_t baud) {
  // The device's own report overrides every other clue, so it is checked before the byte count.
  if (line.saidMissing) {
    return {kFlashExitNoBootLoader,
            "The device on " + name +
                " does not have a working firmware loader: it reported \"VeskBSL MISSING\"" +
                error + ".\nPlease contact Norquil for help."};
  }
  // With no byte at all during the step, the line is silent and nothing can be said about speed.
  if (line.bytes == 0) {
    return {kFlashExitNothingAnswered,
            "Nothing answered on " + name + error +
                ".\nCheck the cable and the device's power, that " + name +
                " is the port the device is on, and the speed (--baud, --device-type)."};
  }
  // Bytes that could not be decoded point to a speed mismatch; the wording depends on whether the
  // firmware was seen starting its boot loader first.
  if (line.unreadableBytes > 0) {
    return {kFlashExitUnreachable,
            std::string(line.startedBootLoader
                            ? "The firmware started its boot loader, but the boot loader's "
                              "answers on "
                            : "Something answered on ") +
                name + " could not be read at " + std::to_string(baud) +
                " baud: it talks at another speed" + error +
                ".\nCheck --baud and --device-type (the device type sets the boot loader's "
                "speed), then try again."};
  }
  // For example, a boot loader heard at 9600 baud while 38400 was tried gives this message, naming
  // both speeds.
  if (line.bootLoaderAnswered && line.bootLoaderBaud != baud) {
    return {kFlashExitUnreachable,
            "A VeskBSL boot loader answered on " + name + " at " +
                std::to_string(line.bootLoaderBaud) + " baud, but not at the " +
                std::to_string(baud) + " baud tried" + error +
                ".\nCheck --baud and --device-type (the device type sets the boot loader's "
                "speed), then try again."};
  }
  // A refusal counts only when no boot loader answered afterwards; otherwise the later checks
  // decide.
  if (line.refusedBoot && !line.bootLoaderAnswered) {
    return {kFlashExitUnreachable, "The firmware of the device on " + name +
                                       " refused to start its boot loader (it answered \"ERROR\")" +
                                       error + ".\nCheck --device-type, then try again."};
  }
  // A started but silent boot loader at any speed other than kBslFirmwareBaud is reported as a
  // speed problem.
  if (line.startedBootLoader && !line.bootLoaderAnswered && baud != kBslFirmwareBaud) {
    return {kFlashExitUnreachable,
            "The firmware on " + name +
                " started its boot loader, but the boot loader did not "
                "answer at the " +
                std::to_string(baud) + " baud tried" + error +
                ".\nCheck --baud and --device-type (the device type sets the boot loader's "
                "speed), then try again."};
  }
  // Reached only when `baud` equals kBslFirmwareBaud, because the check above took every other
  // speed; at that speed, silence together with kBslMissing means the device has no working
  // loader.
  if (line.startedBootLoader && !line.bootLoaderAnswered && code == kBslMissing) {
    return {kFlashExitNoBootLoader,
            "The device on " + name +
                " does not have a working firmware loader: its firmware started the boot loader, "
                "but the boot loader never answered" +
                error + ".\nPlease contact Norquil for help."};
  }
  // Every protocol result not matched above ends here with the generic cable, power and speed
  // advice.
  return {kFlashExitUnreachable,
          "Cannot reach the firmware loader of the device on " + name + error +
              ".\nCheck the cable, the device's power and the speed (--baud, --device-type), "
              "then try again."};
}

}  // namespace

// Returns "unknown" for a value outside the enum.
const char* FlashStepName(FlashStep step) {
  switch (step) {
    case FlashStep::kConnect:
      return "connect";
    case FlashStep::kEraseInfo:
      return "erase-info";
    case FlashStep::kEraseFlash:
      return "erase-flash";
    case FlashStep::kUpload:
      return "upload";
  }
  return "unknown";
}

// Builds the " (error N)" suffix once; for example, code -5 gives " (error -5)". Checks then run
// in a fixed order: cancellation, connect step, refusal, size, and finally silence.
FlashFailure ExplainFlashFailure(FlashStep step, int32_t code, std::string_view port,
                                 const LineEvidence& line, uint32_t baud) {
  const std::string error = " (error " + std::to_string(code) + ")";
  const std::string name(port);
  // Checked before the step, so a stop during any step, the connect step included, is reported as
  // a stop together with what LeftBehind says that step leaves.
  if (code == kBslCancelled) {
    return {kFlashExitStopped,
            "Stopped on request while " + std::string(Doing(step)) + ". " + LeftBehind(step)};
  }
  if (step == FlashStep::kConnect) {
    // Codes outside the protocol set came from opening the port; PortOpenFailureText gets a
    // default-constructed PortError here.
    if (!IsProtocolResult(code)) {
      return {kFlashExitPort, PortOpenFailureText(name, code, PortError{})};
    }
    return ExplainConnect(code, name, error, line, baud);
  }
  // On a line that garbles commands, the refusal is what remains after the retries ran out, so it
  // is reported as line errors rather than as a command the device refused.
  if (code == kBslRefused) {
    if (LineGarbles(line)) {
      return {kFlashExitLineErrors,
              "Transmission errors on the line while " + std::string(Doing(step)) + error +
                  ": the device received commands garbled and the attempts ran out; it refused "
                  "nothing.\nCheck the cable (connectors, length, interference). " +
                  std::string(kRerunHint)};
    }
    return {kFlashExitRefused, "The device refused a command while " + std::string(Doing(step)) +
                                   error + ".\n" + std::string(kRerunHint)};
  }
  // Both codes are reported as an image whose addresses do not fit the device's memory map.
  if (code == kBslOutOfRange || code == kBslMissingArgument) {
    return {kFlashExitDoesNotFit, "The image does not fit this device's memory map" + error +
                                      ": check --device-type and the firmware file."};
  }
  // Every other code in a later step, whatever it is, is reported as the device falling silent.
  return {kFlashExitNoAnswer, "The device stopped answering while " + std::string(Doing(step)) +
                                  error + ".\n" + std::string(kRerunHint)};
}

}  // namespace vesk::cli
