// The update's command-line front end: how questions are answered (terminal, --yes, nobody),
// how messages and progress look in JSON, and the exit status of each way an update ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cli_front_end.h"
#include "cli/commands/update_exit_codes.h"
#include "cli/progress_output.h"
#include "update/update_messages.h"

namespace vesk::cli {
namespace {

// Parses every output line as one JSON object, so any line that is not JSON makes the parse throw
// and the test fail.
std::vector<nlohmann::json> Events(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

// One question case: whether --yes was given, whether a terminal is present, what is typed, the
// expected return (only 1 is reported as "ok") and who the "by" field names as the answerer.
struct AskCase {
  const char* name;
  bool yes;
  bool terminal;
  const char* typed;
  int result;
  const char* by;
};

// "ok" and a lone "O" both answer OK and "c" cancels; end of input on a terminal cancels, and
// without a terminal the typed "ok" is never read. cancelledForNoTerminal is true only in that
// last case.
TEST(CliFrontEnd, QuestionsAreAnsweredOnTheTerminalByYesOrCancelled) {
  const AskCase cases[] = {
      {"--yes", true, false, "", 1, "--yes"},
      {"typed ok", false, true, "ok\n", 1, "terminal"},
      {"typed o", false, true, "O\n", 1, "terminal"},
      {"typed cancel", false, true, "c\n", -40, "terminal"},
      {"end of input", false, true, "", -40, "terminal"},
      {"no terminal", false, false, "ok\n", -40, "no terminal"},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    std::istringstream in(c.typed);
    ProgressOutput output(OutputMode::kJson, out, err);
    CliFrontEnd ui(output, in, err, {c.yes, c.terminal, false});
    EXPECT_EQ(ui.Ask("Are you sure?", "Newer Firmware"), c.result);
    const auto events = Events(out.str());
    ASSERT_FALSE(events.empty());
    const nlohmann::json& question = events.back();
    // The question is the last event written, carrying its caption, text, answer and answerer.
    EXPECT_EQ(question["event"], "question");
    EXPECT_EQ(question["caption"], "Newer Firmware");
    EXPECT_EQ(question["text"], "Are you sure?");
    EXPECT_EQ(question["answer"], c.result == 1 ? "ok" : "cancel");
    EXPECT_EQ(question["by"], c.by);
    EXPECT_EQ(ui.cancelledForNoTerminal(), std::string(c.by) == "no terminal");
  }
}

// OK to "Wrong Device" writes this firmware into another kind of device: --yes never says it.
TEST(CliFrontEnd, OnlyItsOwnOptionWritesAnotherKindOfDevice) {
  struct Case {
    const char* name;
    CliFrontEnd::Options options;
    const char* typed;
    int result;
    const char* by;
  };
  const Case cases[] = {
      {"--yes", {true, false, false, false}, "", -40, "--yes"},
      {"--yes on a terminal", {true, true, false, false}, "ok\n", -40, "--yes"},
      {"--allow-other-device", {false, false, false, true}, "", 1, "--allow-other-device"},
      {"--yes --allow-other-device", {true, false, false, true}, "", 1, "--allow-other-device"},
      {"typed ok", {false, true, false, false}, "ok\n", 1, "terminal"},
      {"no terminal", {false, false, false, false}, "", -40, "no terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    std::istringstream in(c.typed);
    ProgressOutput output(OutputMode::kJson, out, err);
    CliFrontEnd ui(output, in, err, c.options);
    EXPECT_EQ(ui.Ask("Load it anyway?", kCaptionWrongDevice), c.result);
    const auto events = Events(out.str());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["answer"], c.result == 1 ? "ok" : "cancel");
    EXPECT_EQ(events.back()["by"], c.by);
    // Whenever --yes made the answer, the output must point to --allow-other-device.
    if (std::string(c.by) == "--yes") {
      EXPECT_NE(out.str().find("Run again with --allow-other-device"), std::string::npos);
    }
  }
  // Every other question is still answered by --yes.
  std::ostringstream out, err;
  std::istringstream in;
  ProgressOutput output(OutputMode::kLines, out, err);
  // The same --yes answers OK under kCaptionNewerFirmware, so the refusal belongs to the
  // wrong-device caption alone.
  CliFrontEnd ui(output, in, err, {true, false, false, false});
  EXPECT_EQ(ui.Ask("Are you sure?", kCaptionNewerFirmware), 1);
}

// Without a terminal in line mode the question is printed as its caption and a colon, then the
// text indented by two spaces, then a note that it counts as Cancel.
TEST(CliFrontEnd, NoTerminalSaysSoInText) {
  std::ostringstream out, err;
  std::istringstream in;
  ProgressOutput output(OutputMode::kLines, out, err);
  CliFrontEnd ui(output, in, err, {false, false, false});
  EXPECT_EQ(ui.Ask("Load it anyway?", "Wrong Sensor Type"), -40);
  EXPECT_NE(out.str().find("Wrong Sensor Type:\n  Load it anyway?"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("the question counts as Cancel"), std::string::npos) << out.str();
}

// Each call gives exactly one JSON event; StepProgress(200) after SetProgress(8) is reported as
// position 100, so a position past 100 is capped. The sequence leaves eraseStarted set and
// lastCaption holding the message's caption.
TEST(CliFrontEnd, MessagesStatusAndProgressAsJsonEvents) {
  std::ostringstream out, err;
  std::istringstream in;
  ProgressOutput output(OutputMode::kJson, out, err);
  CliFrontEnd ui(output, in, err, {});
  ui.ShowStatus(kStatusErasing);
  ui.SetProgress(8);
  ui.StepProgress(200);
  ui.TellUser("The battery power is too low!", kCaptionBattery, MessageStyle::kError);
  const auto events = Events(out.str());
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], (nlohmann::json{{"event", "status"}, {"text", kStatusErasing}}));
  EXPECT_EQ(events[1], (nlohmann::json{{"event", "progress"}, {"position", 8}}));
  EXPECT_EQ(events[2], (nlohmann::json{{"event", "progress"}, {"position", 100}}));
  EXPECT_EQ(events[3], (nlohmann::json{{"event", "message"},
                                       {"caption", kCaptionBattery},
                                       {"text", "The battery power is too low!"},
                                       {"style", "error"}}));
  EXPECT_TRUE(ui.eraseStarted());
  EXPECT_EQ(ui.lastCaption(), kCaptionBattery);
}

// In line mode an error message goes to standard error as its caption and a colon, then each line
// indented by two spaces, so the blank middle line becomes two spaces alone; a Settings error also
// sets settingsProblem.
TEST(CliFrontEnd, ErrorBoxesGoToStandardErrorWithTheirCaption) {
  std::ostringstream out, err;
  std::istringstream in;
  ProgressOutput output(OutputMode::kLines, out, err);
  CliFrontEnd ui(output, in, err, {});
  ui.TellUser("Line one.\n\nLine three.", kCaptionSettings, MessageStyle::kError);
  EXPECT_EQ(err.str(), "Settings Error:\n  Line one.\n  \n  Line three.\n");
  EXPECT_TRUE(ui.settingsProblem());
}

// The inputs of UpdateExitCode: the update's result, the caption of the last message, whether a
// settings problem was seen, whether the run was stopped and whether erasing had started, followed
// by the expected status.
struct ExitCase {
  int32_t result;
  const char* caption;
  bool settingsProblem;
  bool stopped;
  bool eraseStarted;
  int exitCode;
};

// One result maps to different statuses by caption and erase state: -11 under the loader caption
// is loader unreachable, under the upload caption before erasing it does not fit, and after
// erasing the rewrite failed. -40 is stopped only with stopped set, and 1 means OK unless a
// settings problem was seen.
TEST(UpdateExitCode, EachWayAnUpdateEnds) {
  const ExitCase cases[] = {
      {1, "", false, false, true, kUpdateExitOk},
      {1, kCaptionSettings, true, false, true, kUpdateExitSettingsNotRestored},
      {-40, kCaptionNewerFirmware, false, false, false, kUpdateExitCancelled},
      {-40, kCaptionUpload, false, true, true, kUpdateExitStopped},
      {-20, kCaptionConnection, false, false, false, kUpdateExitConnection},
      {-121, kCaptionWrongDevice, false, false, false, kUpdateExitWrongDevice},
      {-120, kCaptionWrongDeviceVersion, false, false, false, kUpdateExitNotSupported},
      {-130, kCaptionBattery, false, false, false, kUpdateExitBatteryLow},
      {-82, kCaptionLoader, false, false, false, kUpdateExitNoBootLoader},
      {-112, kCaptionLoader, false, false, false, kUpdateExitNoBootLoader},
      {-110, kCaptionLoader, false, false, false, kUpdateExitLoaderUnreachable},
      // The hand-off's own -11 is no image problem.
      {-11, kCaptionLoader, false, false, false, kUpdateExitLoaderUnreachable},
      {-11, kCaptionUpload, false, false, false, kUpdateExitDoesNotFit},
      {-11, kCaptionUpload, false, false, true, kUpdateExitRewriteFailed},
      {-21, kCaptionSettings, false, false, false, kUpdateExitSettingsNotSaved},
      {-25, kCaptionLogin, false, false, false, kUpdateExitSettingsNotSaved},
      {-21, kCaptionFlashErase, false, false, true, kUpdateExitRewriteFailed},
      {-1, kCaptionInfoErase, false, false, true, kUpdateExitRewriteFailed},
      {-66, kCaptionFirmware, false, false, true, kUpdateExitFirmwareBad},
      {-21, kCaptionFirmware, false, false, true, kUpdateExitFirmwareBad},
      {-65, kCaptionDataErase, false, false, true, kUpdateExitDataErase},
      {-21, kCaptionConnection, false, false, true, kUpdateExitConnection},
      // The new firmware went in, then the line died: the settings file waits for the next run.
      {-150, kCaptionConnection, true, false, true, kUpdateExitSettingsNotRestored},
      {-150, kCaptionConnection, false, false, true, kUpdateExitSettingsNotRestored},
  };
  for (const ExitCase& c : cases) {
    EXPECT_EQ(UpdateExitCode(c.result, c.caption, c.settingsProblem, c.stopped, c.eraseStarted),
              c.exitCode)
        << c.result << " " << c.caption;
  }
}

}  // namespace
}  // namespace vesk::cli
