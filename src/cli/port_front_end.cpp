/*
 * Wraps CliFrontEnd for one port's run: most calls first read what the port's UpdaterState now
 * knows of the device, update the console's per-port progress, then pass on to the inner front
 * end. A question reaches the inner front end only with --yes; otherwise the run is stopped as if
 * cancelled and the question is noted. Finish marks the port's line done.
 */
#include "cli/port_front_end.h"

#include "bsl/device_type_table.h"
#include "device/link/vesk_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_owner.h"
#include "update/updater_state.h"

namespace vesk::cli {

PortFrontEnd::PortFrontEnd(CliFrontEnd& inner, ProgressOutput& output, const UpdaterState& state,
                           PortConsole& console, size_t index, bool yes,
                           std::function<bool()> stopRequested, VeskLog* log)
    : UpdateFrontEnd(log),
      inner_(inner),
      output_(output),
      state_(state),
      console_(console),
      index_(index),
      yes_(yes),
      stopRequested_(std::move(stopRequested)) {}

void PortFrontEnd::Learn() {
  // Without a link nothing new is known; the progress keeps what earlier calls learnt.
  if (!state_.link) {
    return;
  }
  const Vesk_protocol& link = *state_.link;
  if (state_.digitalSensorMode) {
    // Until the sensor has answered, the descriptor and the link's identity are the reader's.
    const VeskSDI12* sdi = link.sdi.get();
    // A zero sensor version means the sensor has not answered yet, so neither the product name nor
    // the first version is taken.
    if (sdi != nullptr && sdi->sensorVersion != 0) {
      progress_.device = state_.productName;
      if (versionBefore_ == 0) {
        versionBefore_ = static_cast<int32_t>(sdi->sensorVersion);
      }
    }
    if (sdi != nullptr && !TextOf(sdi->sn).empty()) {
      progress_.serial = std::string(TextOf(sdi->sn));
    }
    return;
  }
  const DeviceDescriptor& d = state_.descriptor;
  if (!DisplayNameOf(d).empty()) {
    progress_.device = std::string(DisplayNameOf(d));
  }
  // kVersionNotAsked and non-positive values are skipped so that only a version the device
  // reported is kept.
  if (versionBefore_ == 0 && d.deviceVersion > 0 && d.deviceVersion != kVersionNotAsked) {
    // The first version the device told; after the rewrite it tells the new one.
    versionBefore_ = d.deviceVersion;
  }
  // An instrument's serial number is among its settings, as the settings file records it.
  const std::string serial = OwnerOfDevice(link, std::nullopt).serialNumber;
  if (!serial.empty()) {
    progress_.serial = serial;
  }
}

void PortFrontEnd::ShowStatus(const std::string& text) {
  Learn();
  progress_.phase = text;
  console_.Update(index_, progress_);
  inner_.ShowStatus(text);
}

void PortFrontEnd::HideStatus() {
  inner_.HideStatus();
}

void PortFrontEnd::SetConnectLabel(const std::string& text) {
  inner_.SetConnectLabel(text);
}

void PortFrontEnd::Beep(MessageStyle /*style*/) {}

bool PortFrontEnd::KeepGoing() const {
  // Without a stop callback the run always continues.
  return !stopRequested_ || !stopRequested_();
}

void PortFrontEnd::Finish(const std::string& phase) {
  Learn();
  progress_.phase = phase;
  progress_.finished = true;
  console_.Update(index_, progress_);
}

void PortFrontEnd::ShowMessage(const std::string& text, const std::string& caption,
                               MessageStyle style) {
  Learn();
  lastText_ = BoxText(caption, text);
  progress_.phase = caption;
  console_.Update(index_, progress_);
  inner_.TellUser(text, caption, style);
}

bool PortFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  Learn();
  if (yes_) {
    // An answer of 1 from the inner front end is taken as OK, anything else as cancel.
    return inner_.Ask(text, caption) == 1;
  }
  stoppedAtQuestion_ = true;
  lastText_ = BoxText(caption, text);
  progress_.phase = "stopped at a question (" + caption + ")";
  console_.Update(index_, progress_);
  const std::string line = "Stopped at a question (" + caption +
                           "): with several ports nobody is asked" +
                           (inner_.eraseStarted() ? "" : "; nothing was erased") +
                           ". Update this port alone to answer it, or give --yes to answer OK.";
  // With --json the question becomes an event that records the cancel answer; otherwise the box is
  // shown as a note, and the stop line follows in both modes.
  if (output_.mode() == OutputMode::kJson) {
    output_.Event("question",
                  {{"caption", caption}, {"text", text}, {"answer", "cancel"}, {"by", "no --yes"}});
  } else {
    output_.Note(BoxText(caption, text));
  }
  output_.Note(line);
  return false;
}

int PortFrontEnd::ChooseFromList(const std::string& text, const std::string& caption,
                                 const std::vector<std::string>& choices) {
  Learn();
  // The box is kept for the table before the inner front end is asked to choose.
  lastText_ = BoxText(caption, text);
  return inner_.Choose(text, caption, choices);
}

void PortFrontEnd::DrawProgress(int position) {
  Learn();
  progress_.percent = position;
  console_.Update(index_, progress_);
  inner_.SetProgress(position);
}

}  // namespace vesk::cli
