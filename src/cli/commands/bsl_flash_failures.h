// What bsl-flash tells the user when a step fails, and the exit status that goes with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/line_recorder.h"

namespace vesk::cli {

enum class FlashStep { kConnect, kEraseInfo, kEraseFlash, kUpload };

// The short name of a step in JSON events ("connect", "erase-info", ...).
const char* FlashStepName(FlashStep step);

struct FlashFailure {
  int exitCode;
  std::string message;
};

// The exit status and the words for a negative result `code` of `step` on port `port`. `line`
// is what the device sent during the step (for the later steps, since the boot loader
// connected): it tells silence from a boot loader at another speed, a device without a boot
// loader from one that did not answer, and a refusal from a line that garbles commands.
// `baud` is the boot loader's speed that was tried.
FlashFailure ExplainFlashFailure(FlashStep step, int32_t code, std::string_view port,
                                 const LineEvidence& line = {}, uint32_t baud = 9600);

}  // namespace vesk::cli
