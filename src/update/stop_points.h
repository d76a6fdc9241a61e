// Where an update run may stop when the user asks it to (Ctrl-C, closing the window, a front end
// that updates several ports stopping one of them), and what the device is like at each point.
// Every front end stops a run through these points alone, by clearing the state's keepGoing or
// answering false from UpdateFrontEnd::KeepGoing.
//
//   kUntouched      connecting, checking, saving the settings: nothing on the device has
//                   changed. A stop ends the run at the next point; the device keeps its
//                   firmware and settings.
//   kLoaderStarted  the boot loader was started, nothing is erased yet. A stop ends the run; the
//                   device keeps its firmware but waits in its boot loader until the update is
//                   run again.
//   kRewriting      erasing and writing: the boot-loader host stops between blocks (-40); the
//                   device has no working firmware until the update is run again.
//   kFinishing      the new firmware is in: reconnecting, checking it, restoring the settings,
//                   the clock and the data erase. A stop is not acted on: the run says it will
//                   finish the restore first, does so, and then ends.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

struct UpdaterState;

enum class UpdateStage : int { kUntouched, kLoaderStarted, kRewriting, kFinishing };

// Whether the user asked the run to stop (the state's flag or the front end's).
bool StopRequested(const UpdaterState& state);

// A point before the first erase (stage kUntouched or kLoaderStarted). When a stop was asked
// for, tells the user what state the device is in and what to run next, and returns -40 (the
// run ends there); otherwise 1.
int32_t StopIfRequested(UpdaterState& state);

// Moves the run to `stage`; entering kFinishing with a stop pending says the restore is
// finished first.
void EnterStage(UpdaterState& state, UpdateStage stage);

// In kFinishing, between steps: the first time a stop is seen, shows that the run finishes the
// restore first and then stops.
void NoticeStopWhileFinishing(UpdaterState& state);

// The texts a stop shows, by stage, for the device called `product`.
std::string StoppedUntouchedText(const std::string& product);
std::string StoppedInLoaderText(const std::string& product);
std::string StoppedWhileRewritingText(const std::string& product);
std::string FinishingBeforeStopStatus();

// What a failed erase, upload or vector write (a pulled cable, most often) tells: the stop's
// text when the run was stopped, else the error followed by how to finish the update.
std::string RewriteFailedText(const std::string& caption, const std::string& product, int32_t code);

// How to finish an update that broke off after the firmware was written, before it was checked
// and the settings restored: added to the check's error.
std::string UncheckedFirmwareHint(const std::string& product);

}  // namespace vesk
