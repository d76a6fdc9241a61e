/*
 * Decides at fixed points whether a user's stop ends the run, and builds the texts that say what
 * state the device is left in. StopRequested reads both stop sources. StopIfRequested serves the
 * points before any erase and ends the run there. EnterStage and NoticeStopWhileFinishing only
 * announce a stop once the new firmware is in, so the restore still runs. RewriteFailedText
 * chooses between the stop text and an error text for failures while erasing and writing.
 */
#include "update/stop_points.h"

#include "bsl/bsl_host.h"
#include "log/vesk_log.h"
#include "update/front_end.h"
#include "update/procedure_support.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"
#include "update/updater_state.h"

namespace vesk {
namespace {

constexpr const char kCaptionStopped[] = "Update Stopped";
constexpr const char* kLogTag = "VeskBSL Host";

}  // namespace

bool StopRequested(const UpdaterState& state) {
  // Either source is enough: the atomic keepGoing flag, or the front end's answer when a front end
  // is attached.
  return !state.keepGoing.load() || (state.frontEnd != nullptr && !state.frontEnd->KeepGoing());
}

int32_t StopIfRequested(UpdaterState& state) {
  if (!StopRequested(state)) {
    return 1;
  }
  // Only the stage picks the text; any stage other than kLoaderStarted gets the untouched text.
  const bool inLoader = state.stage.load() == UpdateStage::kLoaderStarted;
  LogWrite(state.log, kLogFailure, kLogTag, "Stopped on request before anything was erased%s",
           inLoader ? " (the boot loader was started)" : "");
  return Fail(
      state,
      inLoader ? StoppedInLoaderText(state.productName) : StoppedUntouchedText(state.productName),
      kCaptionStopped, kUpdateCancelled);
}

void EnterStage(UpdaterState& state, UpdateStage stage) {
  state.stage.store(stage);
  if (stage == UpdateStage::kFinishing) {
    // Checked on entry, so a stop asked for during the upload is announced as soon as the firmware
    // is in.
    NoticeStopWhileFinishing(state);
  }
}

void NoticeStopWhileFinishing(UpdaterState& state) {
  // stopNoticed limits the notice to once per run; RunUpdate clears it before each run.
  if (state.stopNoticed || state.stage.load() != UpdateStage::kFinishing || !StopRequested(state)) {
    return;
  }
  state.stopNoticed = true;
  LogWrite(state.log, kLogFailure, kLogTag,
           "Stop requested after the new firmware went in: finishing the restore first");
  if (state.frontEnd != nullptr) {
    state.frontEnd->ShowStatus(FinishingBeforeStopStatus());
  }
}

std::string StoppedUntouchedText(const std::string& product) {
  return "Stopped on request before anything was changed: the " + product +
         " keeps its firmware and settings.\n\nPress Start (or run veskbsl-cli update) again "
         "to update it.";
}

std::string StoppedInLoaderText(const std::string& product) {
  return "Stopped on request after the firmware loader was started, before anything was "
         "erased: the " +
         product +
         " keeps its firmware but waits in its firmware loader.\n\nPress Start (or run "
         "veskbsl-cli update) again to finish the update.";
}

std::string StoppedWhileRewritingText(const std::string& product) {
  return "Stopped on request while the firmware was being replaced: the " + product +
         " has no working firmware now; its firmware loader waits, and its saved settings are "
         "kept.\n\nPress Start (or run veskbsl-cli update) again to finish the update.";
}

std::string RewriteFailedText(const std::string& caption, const std::string& product,
                              int32_t code) {
  // A host stopped between blocks returns kBslCancelled. That case gets the stop text instead of
  // an error number.
  if (code == kBslCancelled) {
    return StoppedWhileRewritingText(product);
  }
  return WorkingErrorText(caption, product, code) + "\n\nThe " + product +
         " has no working firmware now; its firmware loader waits, and its saved settings are "
         "kept. Check the cable, then press Start (or run veskbsl-cli update) again to finish "
         "the update.";
}

std::string UncheckedFirmwareHint(const std::string& product) {
  return "\n\nThe new firmware may be in the " + product +
         ", but it is not checked and the settings are not restored yet; they are kept. Check "
         "the cable, then press Start (or run veskbsl-cli update) again to finish the update.";
}

std::string FinishingBeforeStopStatus() {
  return "Stop requested: the new firmware is in, finishing the restore first...";
}

}  // namespace vesk
