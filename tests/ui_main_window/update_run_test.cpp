// A run of the update from the window: the worker thread, the boxes it asks for, the close
// guard, and the window's state before, during and after.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <future>

#include "ui/main_window/tfrm_main.h"
#include "update/front_end.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

// Lets a test hold a fake run at one point until the test releases it.
struct Gate {
  std::promise<void> reached;
  std::promise<void> released;
  std::shared_future<void> release{released.get_future().share()};
};

class UpdateRunTest : public testing::Test {
 protected:
  void SetUp() override { ResetStoredValues({.commPort = "ttyUSB0"}); }

  std::unique_ptr<TfrmMain> ShowWindow(UpdateRunner runner,
                                       std::vector<std::string> arguments = {}) {
    MainWindowOptions options = FakeOptions(fakes_, std::move(arguments));
    options.runUpdate = std::move(runner);
    auto window = std::make_unique<TfrmMain>(std::move(options));
    window->show();
    return window;
  }

  // Presses Start and waits until the run has ended.
  int32_t RunToEnd(TfrmMain& window) {
    int32_t result = 0;
    bool finished = false;
    QObject::connect(&window, &TfrmMain::updateFinished, &window, [&](int r) {
      result = r;
      finished = true;
    });
    window.btnStart->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    return result;
  }

  WindowFakes fakes_;
  BoxAnswerer answerer_;
};

TEST_F(UpdateRunTest, ARunTalksToTheWindowFromItsOwnThread) {
  std::atomic<bool> onWindowThread{true};
  UpdateRequest seen;
  int askedOk = 0;
  int askedCancel = 0;
  auto window = ShowWindow([&](const UpdateRequest& request, UpdateFrontEnd& frontEnd) {
    seen = request;
    onWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    frontEnd.ShowStatus("Uploading new firmware code...");
    frontEnd.SetConnectLabel("Do NOT disconnect OMB-3 Rain Gauge until finished.");
    frontEnd.SetProgress(21);
    askedOk = frontEnd.Ask("Are you sure you want to load older firmware.", "Newer Firmware");
    askedCancel = frontEnd.Ask("Are you sure?", "Wrong Sensor Type");
    frontEnd.TellUser("The new firmware for your OMB-3 Rain Gauge is corrupt!", "Firmware Error",
                      MessageStyle::kError);
    frontEnd.SetProgress(250);
    return UpdateRunResult{1, true, 9};
  });
  answerer_.Queue({QMessageBox::Ok, {}});
  answerer_.Queue({QMessageBox::Cancel, {}});

  EXPECT_EQ(RunToEnd(*window), 1);
  EXPECT_FALSE(onWindowThread);
  EXPECT_EQ(askedOk, 1);
  EXPECT_EQ(askedCancel, -40);

  // What the run was given.
  EXPECT_EQ(seen.commPortName, "ttyUSB0");
  EXPECT_EQ(seen.portDescription, "ttyUSB0 Norquil YBK [A1B2]");
  EXPECT_EQ(seen.productName, "OMB-3 Rain Gauge");
  EXPECT_EQ(seen.caption, "OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(seen.sensorType, 94);
  EXPECT_EQ(seen.updaterFirmwareVersion, 326u);
  EXPECT_FLOAT_EQ(seen.progressPerBlock, 35328.0f / 63442.0f);
  EXPECT_NE(seen.bslHost, nullptr);
  EXPECT_EQ(seen.log, window->log());

  // What the user saw, in order: the questions with Cancel, the message without.
  const auto& boxes = answerer_.seen();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Newer Firmware");
  EXPECT_TRUE(boxes[0].hadCancel);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[2].caption, "Firmware Error");
  EXPECT_EQ(boxes[2].icon, QMessageBox::Critical);
  EXPECT_FALSE(boxes[2].hadCancel);
  // The device kind's reminder follows the successful run.
  EXPECT_EQ(boxes[3].caption, "Please Calibrate Your Porometer");
  EXPECT_NE(LogText(*window).find(
                "ErrorOK Told User:: The new firmware for your OMB-3 Rain Gauge is corrupt!"),
            std::string::npos);

  // The posted status, label and bar arrived; the bar is capped at 100.
  EXPECT_EQ(window->statusText->text(), "Uploading new firmware code...");
  EXPECT_TRUE(window->statusText->isVisible());
  EXPECT_EQ(window->lblConnect->text(), "Do NOT disconnect OMB-3 Rain Gauge until finished.");
  EXPECT_EQ(window->statusBar->value(), 100);
  window->close();
}

TEST_F(UpdateRunTest, TheWindowIsLockedDuringARunAndCloseIsDefaultAfterIt) {
  Gate gate;
  auto window = ShowWindow(
      [&](const UpdateRequest&, UpdateFrontEnd&) {
        gate.reached.set_value();
        gate.release.wait();
        return UpdateRunResult{-20};
      },
      {"-factory"});
  window->PromptforSerialNumber1->trigger();
  window->newSNstr->setText("12345");
  EXPECT_TRUE(window->btnStart->isDefault());

  bool finished = false;
  QObject::connect(window.get(), &TfrmMain::updateFinished, [&] { finished = true; });
  window->btnStart->click();
  // Start, Close and the menu item go at once, before the run begins.
  EXPECT_FALSE(window->btnStart->isEnabled());
  EXPECT_FALSE(window->btnClose->isEnabled());
  EXPECT_FALSE(window->UpdateFirmware1->isEnabled());
  auto reached = gate.reached.get_future();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));
  EXPECT_TRUE(window->state().busy);
  EXPECT_FALSE(window->cbCommPort->isEnabled());
  EXPECT_FALSE(window->OpenFirmwareFile1->isEnabled());
  // The other menus stay.
  EXPECT_TRUE(window->About1->isEnabled());
  EXPECT_TRUE(window->Help2->isEnabled());

  gate.released.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
  EXPECT_FALSE(window->state().busy);
  EXPECT_TRUE(window->btnStart->isEnabled());
  EXPECT_FALSE(window->btnStart->isDefault());
  EXPECT_TRUE(window->btnClose->isEnabled());
  EXPECT_TRUE(window->btnClose->isDefault());
  EXPECT_TRUE(window->UpdateFirmware1->isEnabled());
  EXPECT_TRUE(window->OpenFirmwareFile1->isEnabled());
  EXPECT_TRUE(window->cbCommPort->isEnabled());
  // The serial-number choice was for that run only.
  EXPECT_FALSE(window->PromptforSerialNumber1->isChecked());
  EXPECT_FALSE(window->state().replaceSerialNumber);
  EXPECT_FALSE(window->newSNstr->isVisible());
  EXPECT_TRUE(window->newSNstr->text().isEmpty());
  window->close();
}

TEST_F(UpdateRunTest, DontQuitNowLeavesTheRunGoing) {
  Gate gate;
  std::atomic<bool> keptGoing{false};
  auto window = ShowWindow([&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    gate.reached.set_value();
    gate.release.wait();
    keptGoing = frontEnd.KeepGoing();
    frontEnd.SetProgress(100);
    return UpdateRunResult{1};
  });
  bool finished = false;
  QObject::connect(window.get(), &TfrmMain::updateFinished, [&] { finished = true; });
  window->btnStart->click();
  auto reached = gate.reached.get_future();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));

  // The close box, then "&Exit": each is answered with the guard, and the window stays.
  window->close();
  window->Exit1->trigger();
  EXPECT_TRUE(window->isVisible());
  const auto guards = answerer_.WithCaption("Don't Quit Now!");
  ASSERT_EQ(guards.size(), 2u);
  EXPECT_EQ(guards[0].text,
            "The OMB-3 Rain Gauge Firmware Updater is updating your OMB-3 Rain Gauge!\n"
            "This process should NOT be interrupted.\n\n"
            "Your OMB-3 Rain Gauge may be unusable or have missing settings\n"
            "until you complete the firmware update process.\n\n"
            "Click OK to continue updating yourOMB-3 Rain Gauge.\n");
  EXPECT_EQ(guards[0].icon, QMessageBox::Warning);
  EXPECT_FALSE(guards[0].hadCancel);

  gate.released.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
  EXPECT_TRUE(keptGoing);
  EXPECT_EQ(window->statusBar->value(), 100);

  // Idle again: the close box closes at once, without a question.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(answerer_.WithCaption("Don't Quit Now!").size(), 2u);
}

TEST_F(UpdateRunTest, HelpAndAboutDoNotHoldUpTheRun) {
  std::atomic<bool> runEnded{false};
  Gate gate;
  auto window = ShowWindow([&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    gate.reached.set_value();
    gate.release.wait();
    for (int step = 0; step < 50; ++step) {
      frontEnd.StepProgress(2);
    }
    runEnded = true;
    return UpdateRunResult{1};
  });
  bool finished = false;
  QObject::connect(window.get(), &TfrmMain::updateFinished, [&] { finished = true; });
  window->btnStart->click();
  auto reached = gate.reached.get_future();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));

  // About stays open until the run underneath has finished on its own.
  answerer_.Queue({QMessageBox::Ok, [&] { return runEnded.load(); }});
  gate.released.set_value();
  window->About1->trigger();
  EXPECT_TRUE(runEnded);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
  EXPECT_EQ(window->statusBar->value(), 100);
  ASSERT_EQ(answerer_.WithCaption("About OMB-3 Rain Gauge Firmware Updater").size(), 1u);
  window->close();
}

TEST_F(UpdateRunTest, AFailedRunLeavesTheWindowReadyAndHintsAtPermissions) {
  // Denied as the run found it when opening the port, or as the device's permissions say.
  struct Case {
    bool runDenied;
    bool permissionDenied;
    size_t hints;
  };
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}}) {
    SCOPED_TRACE(testing::Message() << c.runDenied << c.permissionDenied);
    fakes_.permissionDenied = c.permissionDenied;
    const size_t hintsBefore = answerer_.WithCaption("Comm Port Permission").size();
    auto window = ShowWindow([&c](const UpdateRequest& request, UpdateFrontEnd& frontEnd) {
      frontEnd.ShowStatus("Connecting to OMB-3 Rain Gauge...");
      frontEnd.TellUser("Comm Port \"" + request.portDescription +
                            "\" is already in use by another application.\n"
                            "Please choose a new Comm Port to use or quit the application "
                            "using this port.",
                        "Connection Error", MessageStyle::kError);
      frontEnd.HideStatus();
      frontEnd.SetProgress(0);
      UpdateRunResult run{-20};
      run.portDenied = c.runDenied;
      return run;
    });
    EXPECT_EQ(RunToEnd(*window), -20);
    EXPECT_FALSE(window->statusText->isVisible());
    EXPECT_EQ(window->statusBar->value(), 0);
    EXPECT_TRUE(window->btnStart->isEnabled());
    const auto hints = answerer_.WithCaption("Comm Port Permission");
    ASSERT_EQ(hints.size() - hintsBefore, c.hints);
    if (c.hints > 0) {
      EXPECT_NE(hints.back().text.find("/dev/ttyUSB0"), std::string::npos);
      EXPECT_NE(hints.back().text.find("\"dialout\" group"), std::string::npos);
    }
    window->close();
  }
}

// A port this user may not open: Start says how to get in, and no run reports it as a port
// in use by another application.
TEST_F(UpdateRunTest, StartOnAPortClosedToThisUserShowsThePermissionHintFirst) {
  fakes_.permissionDenied = true;
  std::atomic<bool> ran{false};
  auto window = ShowWindow([&](const UpdateRequest&, UpdateFrontEnd&) {
    ran = true;
    return UpdateRunResult{-20};
  });
  EXPECT_EQ(RunToEnd(*window), -20);
  EXPECT_FALSE(ran);
  const auto hints = answerer_.WithCaption("Comm Port Permission");
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_NE(hints.back().text.find("\"dialout\" group"), std::string::npos);
  EXPECT_TRUE(answerer_.WithCaption("Connection Error").empty());
  EXPECT_TRUE(window->btnStart->isEnabled());
  window->close();
}

// While the port list is open, Return and Escape act on the list: no run starts and the window
// stays.
TEST_F(UpdateRunTest, KeysInTheOpenPortListActOnTheListOnly) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    std::atomic<bool> ran{false};
    auto window = ShowWindow([&](const UpdateRequest&, UpdateFrontEnd&) {
      ran = true;
      return UpdateRunResult{1};
    });
    QApplication::setActiveWindow(window.get());
    window->cbCommPort->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cbCommPort->view()->isVisible(); }, 2000));
    QAbstractItemView* list = window->cbCommPort->view();
    const int before = window->cbCommPort->currentIndex();
    const int highlighted = before == 0 ? 1 : 0;
    list->setCurrentIndex(window->cbCommPort->model()->index(highlighted, 0));
    // The open list has the keyboard.
    QTest::keyClick(list, key);
    QTest::qWait(300);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(list->isVisible());
    // Return picks the highlighted port; Escape leaves the choice as it was.
    EXPECT_EQ(window->cbCommPort->currentIndex(), key == Qt::Key_Return ? highlighted : before);
    window->close();
  }
}

TEST_F(UpdateRunTest, ClosingTheProgramStopsARunThatIsStillGoing) {
  // The window is destroyed (the session ends) while the run waits for a question: the question
  // is answered Cancel without a box, the keep-going flag drops, and the worker is joined.
  std::atomic<int> answer{0};
  std::atomic<bool> keepGoingAfter{true};
  Gate gate;
  auto window = ShowWindow([&](const UpdateRequest&, UpdateFrontEnd& frontEnd) {
    gate.reached.set_value();
    gate.release.wait();
    answer = frontEnd.Ask("Are you sure?", "Newer Firmware");
    keepGoingAfter = frontEnd.KeepGoing();
    return UpdateRunResult{-40};
  });
  window->btnStart->click();
  auto reached = gate.reached.get_future();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      20000));
  gate.released.set_value();
  window.reset();
  EXPECT_EQ(answer, -40);
  EXPECT_FALSE(keepGoingAfter);
}

}  // namespace
}  // namespace vesk::test
