/*
 * Holds the small steps both update procedures share: a pause through the pump, a single byte to
 * the reader, error messages, the image-fit check and the erase-and-write sequence.
 * EraseAndWriteFirmware drives the boot-loader host in a fixed order: information memory, flash,
 * image, then vectors. It stops at the first negative result. Only after the vectors are written
 * does it move the run to kFinishing.
 */
#include "update/procedure_support.h"

#include "bsl/bsl_host.h"
#include "bsl/image_fit.h"
#include "device/link/vesk_protocol.h"
#include "serial/timing.h"
#include "update/stop_points.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"

namespace vesk {

void Pause(UpdaterState& state, uint32_t ms) {
  DelayMs(ms, state.pump());
}

void WriteReaderByte(UpdaterState& state, char byte) {
  // With no link or no protocol there is nothing to write to, so the byte is dropped without a
  // sound.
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
  // A positive result means the image fits; zero or negative leaves `problem` naming the segment
  // for the log.
  if (CheckImageFitsDevice(state.bslHost->image, state.descriptor, &problem) > 0) {
    return true;
  }
  LogWrite(state.log, kLogFailure, "VeskBSL",
           "The firmware image does not fit the device; nothing was erased: %s", problem.c_str());
  Fail(state, WorkingErrorText(state.windowCaption, state.productName, kUpdateImageDoesNotFit),
       kCaptionUpload, kUpdateImageDoesNotFit);
  return false;
}

int32_t EraseAndWriteFirmware(UpdaterState& state, uint32_t pauseBeforeUploadMs) {
  VeskBSLHost& host = *state.bslHost;
  UpdateFrontEnd& ui = *state.frontEnd;
  const DeviceDescriptor& d = state.descriptor;
  // Every failing step builds its text the same way; only the caption differs from step to step.
  auto failure = [&state](int32_t code) {
    return RewriteFailedText(state.windowCaption, state.productName, code);
  };
  int32_t r =
      BSLEraseINFO(host, d.infoStart, d.infoSegments, d.infoSegmentSize, d.extendedAddresses);
  if (r < 0) {
    return Fail(state, failure(r), kCaptionInfoErase, r);
  }
  r = BSLEraseFlash(host, d.flashStart, d.flashEnd, d.extendedAddresses);
  if (r < 0) {
    return Fail(state, failure(r), kCaptionFlashErase, r);
  }
  // The bar jumps to the upload's start here. ReportProgress then adds progressPerBlock to this
  // float position for each block uploaded.
  state.progressPosition = static_cast<float>(kProgressUploadStart);
  ui.SetProgress(kProgressUploadStart);
  ui.ShowStatus(kStatusUploading);
  if (pauseBeforeUploadMs > 0) {
    Pause(state, pauseBeforeUploadMs);
  }
  r = BSLSendFirmware(host, d.extendedAddresses);
  if (r < 0) {
    return Fail(state, failure(r), kCaptionUpload, r);
  }
  ui.ShowStatus(RestartingStatus(state.productName));
  r = BSLSendVectors(host);
  if (r < 0) {
    return Fail(state, failure(r), kCaptionUpload, r);
  }
  EnterStage(state, UpdateStage::kFinishing);
  return 1;
}

}  // namespace vesk
