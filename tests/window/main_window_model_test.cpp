// The main window's model with a view that draws nothing: start-up, the port list, a run on the
// worker thread, the status line after a run that did not finish, the web features' waits and
// the close guard.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "fake_view.h"
#include "support/temp_dir.h"
#include "update/sensor_type_menu.h"
#include "window/main_window_model.h"
#include "window/user_texts.h"

namespace vesk::test {
namespace {

CommPortEntry Port(const std::string& name, const std::string& description) {
  return CommPortEntry{name, description, 0};
}

class MainWindowModelTest : public testing::Test {
 protected:
  void SetUp() override { view_.storedTexts[kStoredCommPort] = "ttyUSB0"; }

  MainWindowModel& Show(std::vector<std::string> arguments = {}) {
    MainWindowOptions options;
    options.arguments = std::move(arguments);
    options.dataFolder = data_.path().string();
    options.listPorts = [this](VeskLog*, std::vector<CommPortEntry>& entries, size_t, bool) {
      entries = ports_;
      return static_cast<int32_t>(entries.size());
    };
    options.runUpdate = [this](const UpdateRequest& request, UpdateFrontEnd& frontEnd) {
      requests_.push_back(request);
      return run_(request, frontEnd);
    };
    options.checkVersion = [this](const VersionCheckRequest& request) {
      webWaits_.push_back({view_.busyCursor, view_.Status()});
      versionChecks_.push_back(request);
      if (duringWebWait_) {
        duringWebWait_();
      }
    };
    options.sendFeedback = [this](const FeedbackRequest&) {
      webWaits_.push_back({view_.busyCursor, view_.Status()});
    };
    model_ = std::make_unique<MainWindowModel>(std::move(options), view_);
    model_->FormShow();
    return *model_;
  }

  // Presses Start and serves the window until the run has ended; the run's result.
  int RunToEnd() {
    const size_t before = view_.finished.size();
    model_->btnStartClick();
    model_->TimerFired(WindowTimer::kStart);
    view_.ServeEventsUntil([&] { return view_.finished.size() > before; });
    return view_.finished.back();
  }

  struct WebWait {
    bool busyCursor;
    std::optional<std::string> status;
  };

  TempDir data_;
  FakeView view_;
  std::vector<CommPortEntry> ports_{Port("ttyS0", "ttyS0 Communications Port"),
                                    Port("ttyUSB0", "ttyUSB0 Norquil YBK [A1B2]")};
  std::function<UpdateRunResult(const UpdateRequest&, UpdateFrontEnd&)> run_ =
      [](const UpdateRequest&, UpdateFrontEnd&) { return UpdateRunResult{1}; };
  std::vector<UpdateRequest> requests_;
  std::vector<VersionCheckRequest> versionChecks_;
  std::vector<WebWait> webWaits_;
  std::function<void()> duringWebWait_;
  std::unique_ptr<MainWindowModel> model_;
};

TEST_F(MainWindowModelTest, StartUpShowsTheProductThePortsAndTheSwitchesItems) {
  struct Case {
    std::vector<std::string> arguments;
    bool openFile;
    bool factoryItems;
  };
  for (const Case& c : {Case{{}, false, false}, Case{{"-rep"}, true, false},
                        Case{{"-factory"}, true, true}, Case{{"-Factory", "-REP"}, false, false}}) {
    SCOPED_TRACE(c.arguments.empty() ? "no switches" : c.arguments.front());
    view_.Reset();
    MainWindowModel& model = Show(c.arguments);

    EXPECT_EQ(view_.texts[WindowText::kCaption], "OMB-3 Rain Gauge Firmware Updater");
    EXPECT_EQ(view_.texts[WindowText::kAboutItem], "About OMB-3 Rain Gauge Firmware Updater");
    EXPECT_EQ(view_.texts[WindowText::kUserText1],
              "This utility updates OMB-3 Rain Gauge firmware to");
    EXPECT_EQ(view_.texts[WindowText::kUserText2], "OMB-3 3.26");
    EXPECT_EQ(view_.texts[WindowText::kConnectLabel], "Connect Pelmirat to computer comm port.");
    // The stored port is chosen where the list has it; the quiet version check follows.
    EXPECT_EQ(view_.portLines, (std::vector<std::string>{"ttyS0 Communications Port",
                                                         "ttyUSB0 Norquil YBK [A1B2]"}));
    EXPECT_EQ(view_.portCurrent, 1);
    EXPECT_EQ(model.state().commPortName, "ttyUSB0");
    EXPECT_EQ(view_.timersStarted, std::vector<WindowTimer>{WindowTimer::kWebCheck});

    EXPECT_EQ(view_.Enabled(WindowItem::kOpenFirmwareFile), c.openFile);
    EXPECT_EQ(view_.Visible(WindowItem::kReplaceSerialNumber), c.factoryItems);
    for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
      const bool offered = view_.visible.count({WindowItem::kSensorType, i}) != 0 &&
                           view_.Visible(WindowItem::kSensorType, i);
      EXPECT_EQ(offered, c.factoryItems && kSensorTypeMenu[i].factoryMenu) << i;
    }
    model_.reset();
  }
}

TEST_F(MainWindowModelTest, ARunOnTheWorkerReachesTheWindowOnlyThroughItsThread) {
  std::atomic<bool> onWindowThread{true};
  const std::thread::id windowThread = std::this_thread::get_id();
  int asked = 0;
  run_ = [&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    onWindowThread = std::this_thread::get_id() == windowThread;
    frontEnd.ShowStatus("Uploading new firmware code...");
    frontEnd.SetConnectLabel("Do NOT disconnect OMB-3 Rain Gauge until finished.");
    frontEnd.SetProgress(40);
    asked = frontEnd.Ask("Are you sure?", "Wrong Sensor Type");
    frontEnd.TellUser("The new firmware is corrupt!", "Firmware Error", MessageStyle::kError);
    return UpdateRunResult{1, true, 9};
  };
  view_.okAnswers = {false};
  MainWindowModel& model = Show();

  EXPECT_EQ(RunToEnd(), 1);
  EXPECT_FALSE(onWindowThread);
  EXPECT_EQ(asked, -40);
  ASSERT_EQ(view_.boxes.size(), 3u);
  for (const ShownBox& box : view_.boxes) {
    EXPECT_TRUE(box.onWindowThread) << box.caption;
  }
  EXPECT_EQ(view_.boxes[1].caption, "Firmware Error");
  // The kind's reminder follows the successful run.
  EXPECT_EQ(view_.boxes[2].caption, "Please Calibrate Your Porometer");
  EXPECT_EQ(view_.Status(), "Uploading new firmware code...");
  EXPECT_EQ(view_.texts[WindowText::kConnectLabel],
            "Do NOT disconnect OMB-3 Rain Gauge until finished.");
  EXPECT_EQ(view_.progress, 40);

  // Idle again, with Close as the default button.
  EXPECT_FALSE(model.state().busy);
  EXPECT_FALSE(view_.busyCursor);
  EXPECT_TRUE(view_.Enabled(WindowItem::kStart));
  EXPECT_TRUE(view_.Enabled(WindowItem::kPortList));
  EXPECT_EQ(view_.defaultButton, WindowItem::kClose);
}

// After a run that changed the device and then lost it (a pulled cable), the status line says
// the update is not finished until the next run begins; a failure that left the device as it
// was hides the status line as before.
TEST_F(MainWindowModelTest, AnUnfinishedRunKeepsItsHintInTheStatusLineUntilTheNextRun) {
  bool unfinished = true;
  run_ = [&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    frontEnd.ShowStatus("Uploading new firmware code...");
    frontEnd.TellUser("Firmware Upload Error", "Connection Error", MessageStyle::kError);
    frontEnd.HideStatus();
    UpdateRunResult run{-20};
    run.unfinished = unfinished;
    return run;
  };
  MainWindowModel& model = Show();
  const std::string hint = UnfinishedUpdateStatus();
  EXPECT_NE(hint.find("press Start again"), std::string::npos);

  EXPECT_EQ(RunToEnd(), -20);
  EXPECT_EQ(view_.Status(), hint);
  // Help, a version check and a refreshed port list leave it there.
  model.Help2Click();
  model.CheckforUpdates1Click();
  model.cbCommPortDropDown();
  EXPECT_EQ(view_.Status(), hint);

  // The next run's own status replaces it; a run that changed nothing leaves no hint.
  unfinished = false;
  EXPECT_EQ(RunToEnd(), -20);
  EXPECT_EQ(view_.Status(), std::nullopt);
}

// "Check for Newer Firmware Version" and "Send Feedback" show the busy cursor and say what they
// wait for; afterwards the cursor and the status line are as before. The start-up check stays
// quiet.
TEST_F(MainWindowModelTest, WebMenuItemsShowTheyAreWaiting) {
  MainWindowModel& model = Show();
  model.TimerFired(WindowTimer::kWebCheck);
  ASSERT_EQ(webWaits_.size(), 1u);
  EXPECT_FALSE(webWaits_[0].busyCursor);
  EXPECT_EQ(webWaits_[0].status, std::nullopt);
  EXPECT_TRUE(versionChecks_[0].quiet);

  model.CheckforUpdates1Click();
  model.SendFeedbacktoNorquil1Click();
  ASSERT_EQ(webWaits_.size(), 3u);
  EXPECT_TRUE(webWaits_[1].busyCursor);
  EXPECT_EQ(webWaits_[1].status, CheckingVersionStatus());
  EXPECT_TRUE(webWaits_[2].busyCursor);
  EXPECT_EQ(webWaits_[2].status, ReachingFeedbackStatus());
  EXPECT_EQ(versionChecks_[1].window, static_cast<WindowHandle>(&view_));
  EXPECT_FALSE(view_.busyCursor);
  EXPECT_EQ(view_.Status(), std::nullopt);
}

// A run's status that arrives while a web feature waits is shown once the wait is over, and the
// run keeps its busy cursor.
TEST_F(MainWindowModelTest, AWebWaitDuringARunGivesTheStatusLineBackToTheRun) {
  std::promise<void> statusPosted;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  run_ = [&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    frontEnd.ShowStatus("Erasing old firmware...");
    statusPosted.set_value();
    released.wait();
    return UpdateRunResult{1};
  };
  MainWindowModel& model = Show();
  model.btnStartClick();
  model.TimerFired(WindowTimer::kStart);
  statusPosted.get_future().wait();
  // The check serves the window's events while it waits, as the real one does: the run's status
  // arrives then.
  std::optional<std::string> shownDuringWait;
  duringWebWait_ = [&] {
    view_.ServePending();
    shownDuringWait = view_.Status();
  };
  model.CheckforUpdates1Click();
  ASSERT_EQ(webWaits_.size(), 1u);
  EXPECT_EQ(shownDuringWait, CheckingVersionStatus());
  EXPECT_EQ(view_.Status(), "Erasing old firmware...");
  EXPECT_TRUE(view_.busyCursor);
  release.set_value();
  view_.ServeUntilFinished();
  EXPECT_FALSE(view_.busyCursor);
}

// The chosen port is unplugged: it stays chosen on a line marked gone, and Start hands the run
// that port and that line, never the port that took its place in the list.
TEST_F(MainWindowModelTest, AVanishedChosenPortIsMarkedGoneAndStartNamesIt) {
  MainWindowModel& model = Show();
  ports_ = {Port("ttyS0", "ttyS0 Communications Port")};
  model.cbCommPortDropDown();
  EXPECT_EQ(view_.portLines, (std::vector<std::string>{"ttyS0 Communications Port",
                                                       "ttyUSB0 Norquil YBK [A1B2] (gone)"}));
  EXPECT_EQ(view_.portCurrent, 1);
  RunToEnd();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].commPortName, "ttyUSB0");
  EXPECT_EQ(requests_[0].portDescription, "ttyUSB0 Norquil YBK [A1B2] (gone)");

  // Picking the port that is there chooses it, and the gone line goes at the next look.
  model.cbCommPortChange(0);
  model.cbCommPortDropDown();
  EXPECT_EQ(view_.portLines, std::vector<std::string>{"ttyS0 Communications Port"});
  EXPECT_EQ(model.state().commPortName, "ttyS0");
}

TEST_F(MainWindowModelTest, ClosingDuringARunIsRefusedAndTheChoicesAreStoredAtClose) {
  std::promise<void> reached;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  run_ = [&](const UpdateRequest&, UpdateFrontEnd&) {
    reached.set_value();
    released.wait();
    return UpdateRunResult{1};
  };
  MainWindowModel& model = Show();
  model.ForceFindAllCommPorts1Click();
  model.btnStartClick();
  model.TimerFired(WindowTimer::kStart);
  reached.get_future().wait();

  EXPECT_FALSE(model.CloseRequested());
  model.Exit1Click();
  EXPECT_FALSE(view_.closed);
  EXPECT_EQ(view_.BoxesCaptioned("Don't Quit Now!").size(), 2u);
  EXPECT_TRUE(view_.storedInts.empty());

  release.set_value();
  view_.ServeUntilFinished();
  model.Exit1Click();
  EXPECT_TRUE(view_.closed);
  EXPECT_TRUE(model.CloseRequested());
  EXPECT_EQ(view_.storedInts[kStoredFindAllComms], 1);
  EXPECT_EQ(view_.storedInts[kStoredVerboseLog], 1);
  EXPECT_EQ(view_.storedTexts[kStoredCommPort], "ttyUSB0");
}

}  // namespace
}  // namespace vesk::test
