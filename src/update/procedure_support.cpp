#include "update/procedure_support.h"

#include "bsl/bsl_host.h"
#include "bsl/image_fit.h"
#include "device/link/vesk_protocol.h"
#include "serial/timing.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"

namespace vesk {

void Pause(UpdaterState& state, uint32_t ms) {
  DelayMs(ms, state.pump());
}

void WriteReaderByte(UpdaterState& state, char byte) {
  if (!state.link || !state.link->protocol) {
    return;
  }
  size_t written = 0;
  DSWrite(*state.link->protocol, &byte, 1, written);
}

int32_t Fail(UpdaterState& state, const std::string& text, const char* caption, int32_t code) {
  state.frontEnd->TellUser(text, caption, MessageStyle::kError);
  return code;
}

bool ImageFitsDevice(UpdaterState& state) {
  std::string problem;
  if (CheckImageFitsDevice(state.bslHost->image, state.descriptor, &problem) > 0) {
    return true;
  }
  LogWrite(state.log, kLogFailure, "VeskBSL",
           "The firmware image does not fit the device; nothing was erased: %s", problem.c_str());
  Fail(state, WorkingErrorText(state.windowCaption, state.productName, kUpdateImageDoesNotFit),
       kCaptionUpload, kUpdateImageDoesNotFit);
  return false;
}

}  // namespace vesk
