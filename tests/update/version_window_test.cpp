// The version window: inside it the update goes on silently; outside it the user is told, or in
// service and factory mode asked whether to force the update.
#include <gtest/gtest.h>

#include "support/recording_front_end.h"
#include "update/updater_state.h"
#include "update/version_window.h"

namespace vesk::test {
namespace {

// Window builds a descriptor with the check turned on. A case that needs no check clears
// checkVersionWindow itself.
DeviceDescriptor Window(int32_t version, int32_t minVersion, int32_t maxVersion) {
  DeviceDescriptor d;
  d.checkVersionWindow = true;
  d.deviceVersion = version;
  d.minVersion = minVersion;
  d.maxVersion = maxVersion;
  return d;
}

struct WindowCase {
  const char* name;
  DeviceDescriptor descriptor;
  bool repMode;
  // answerOk is what the recording front end returns to any question the check asks.
  bool answerOk;
  bool goesOn;
  std::string text;  // empty: nothing shown
};

// Both bounds are inclusive: with min 202 and max 999, versions 202 and 999 pass silently. Version
// 201 is too old, and 400 is above max 399. The texts show 201 as "2.01".
TEST(CheckVersionWindow, TellsOrAsksOutsideTheWindow) {
  const std::string tooOld =
      "The OMB-3 Rain Gauge Firmware Updater doesn't support this OMB-3 Rain Gauge\nrunning "
      "version 2.01.\n\nThis updater only works with firmware version 2.02 (or newer).";
  const std::string tooNew =
      "The OMB-3 Rain Gauge Firmware Updater doesn't support this OMB-3 Rain Gauge\nrunning "
      "version 4.00.\n\nThis updater only works with firmware version 3.99 (or older).";
  const std::string force =
      "\n\nClick OK to force the update anyway.\nClick CANCEL to quit the updater.";
  // Version 100 is below the minimum, yet no box appears, because checkVersionWindow is false.
  DeviceDescriptor noWindow = Window(100, 202, 999);
  noWindow.checkVersionWindow = false;
  const WindowCase cases[] = {
      {"no window", noWindow, false, true, true, ""},
      {"lowest version inside", Window(202, 202, 999), false, true, true, ""},
      {"highest version inside", Window(999, 202, 999), false, true, true, ""},
      {"too old", Window(201, 202, 999), false, true, false, tooOld},
      {"too new", Window(400, 100, 399), false, true, false, tooNew},
      {"too old, forced in service mode", Window(201, 202, 999), true, true, true, tooOld + force},
      {"too old, cancelled in service mode", Window(201, 202, 999), true, false, false,
       tooOld + force},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterState state;
    state.windowCaption = "OMB-3 Rain Gauge Firmware Updater";
    state.productName = "OMB-3 Rain Gauge";
    state.repMode = c.repMode;
    RecordingFrontEnd ui;
    ui.defaultAnswer = c.answerOk;
    state.frontEnd = &ui;
    EXPECT_EQ(CheckVersionWindow(state, c.descriptor), c.goesOn);
    if (c.text.empty()) {
      EXPECT_TRUE(ui.boxes.empty());
      continue;
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Wrong Firmware Version");
    EXPECT_EQ(ui.boxes[0].text, c.text);
    // Only service mode turns the box into a question. The error style is checked only outside
    // service mode.
    EXPECT_EQ(ui.boxes[0].question, c.repMode);
    if (!c.repMode) {
      EXPECT_EQ(ui.boxes[0].style, MessageStyle::kError);
    }
  }
}

// factoryMode alone, with repMode left unset, also asks. With the front end's default answer the
// update goes on.
TEST(CheckVersionWindow, FactoryModeMayForceToo) {
  UpdaterState state;
  state.factoryMode = true;
  RecordingFrontEnd ui;
  state.frontEnd = &ui;
  EXPECT_TRUE(CheckVersionWindow(state, Window(120, 250, 999)));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(ui.boxes[0].question);
}

}  // namespace
}  // namespace vesk::test
