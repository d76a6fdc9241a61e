/*
 * Decides which link results mean the device stopped answering after the firmware rewrite, and
 * ends the run in that case. StopOnLostLine logs the code and shows LineLostAfterRewriteText
 * through Fail with the connection caption. It then returns kUpdateSettingsNotRestored, so the
 * caller tries no later step.
 */
#include "update/line_lost.h"

#include "device/channel/protocol_codes.h"
#include "log/vesk_log.h"
#include "update/procedure_support.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"
#include "update/updater_state.h"

namespace vesk {
namespace {

// The port itself is gone; the connection messages also treat -2 as a missing Comm Port.
constexpr int32_t kPortGone = -2;

}  // namespace

bool LineIsDead(int32_t code) {
  // Only these four codes count, so a device that answered with a refusal is never taken for a
  // lost line.
  return code == kPortGone || code == proto::kNobodyListening || code == proto::kNoAnswer ||
         code == proto::kAttemptSilent;
}

std::string LineLostAfterRewriteText(const UpdaterState& state) {
  return "Your " + state.productName + " stopped answering on Comm Port \"" +
         state.PortDescription() + "\" after its new firmware went in, so the " +
         state.windowCaption +
         " stopped: the settings were not restored, the clock was not set and the old data was "
         "not erased.\n\nThe settings are kept in " +
         state.settingsFilePath +
         ".\nCheck the cable and the batteries, then press Start (or run veskbsl-cli update) "
         "again to finish.";
}

int32_t StopOnLostLine(UpdaterState& state, int32_t code) {
  LogWrite(state.log, kLogFailure, "VeskBSL Host",
           "The device stopped answering after the new firmware went in (%d): nothing more is "
           "tried",
           static_cast<int>(code));
  Fail(state, LineLostAfterRewriteText(state), kCaptionConnection, kUpdateSettingsNotRestored);
  return kUpdateSettingsNotRestored;
}

}  // namespace vesk
