// The window after start-up: what the switches show and hide, the stored values and the port
// list.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "log/vesk_log.h"
#include "ui/main_window/tfrm_main.h"
#include "window/user_texts.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

struct SwitchCase {
  std::vector<std::string> arguments;
  bool openFile;
  bool factoryItems;
};

class SwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchesTest, MenusFollowTheSwitches) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes, GetParam().arguments));
  window.show();
  const bool factory = GetParam().factoryItems;

  EXPECT_EQ(window.OpenFirmwareFile1->isEnabled(), GetParam().openFile);
  EXPECT_EQ(window.PromptforSerialNumber1->isVisible(), factory);
  EXPECT_EQ(window.DontEraseData1->isVisible(), factory);
  EXPECT_EQ(window.N3->isVisible(), factory);
  EXPECT_EQ(window.Set1->isVisible(), factory);
  EXPECT_FALSE(window.Set1->isEnabled());
  for (QAction* item : window.sensorTypeActions) {
    const bool neverOffered = item->objectName() == "KC81" || item->objectName() == "HU71";
    EXPECT_EQ(item->isVisible(), factory && !neverOffered) << item->objectName().toStdString();
  }
  // Whatever the switches, these stay as the form has them.
  EXPECT_FALSE(window.DumpFirmwareImage1->isVisible());
  EXPECT_TRUE(window.VerboseErrorFile1->isChecked());
  EXPECT_FALSE(window.VerboseErrorFile1->isEnabled());
  EXPECT_TRUE(window.UpdateFirmware1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchesTest,
                         testing::Values(SwitchCase{{}, false, false},
                                         SwitchCase{{"-rep"}, true, false},
                                         SwitchCase{{"-factory"}, true, true},
                                         SwitchCase{{"-Factory", "-REP", "COM3"}, false, false}));

TEST(StartupTest, TextsNameTheBuildsProduct) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes));
  window.show();

  EXPECT_EQ(window.windowTitle(), "OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(QCoreApplication::applicationName(), "OMB-3 Rain Gauge Updater");
  EXPECT_EQ(window.About1->text(), "About OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(window.userText1->text(), "This utility updates OMB-3 Rain Gauge firmware to");
  EXPECT_EQ(window.userText2->text(), "OMB-3 3.26");
  EXPECT_EQ(window.commLabel->text(), "Connect to Pelmirat and Digital Sensor with Comm Port");
  EXPECT_EQ(window.lblConnect->text(), "Connect Pelmirat to computer comm port.");
  EXPECT_FALSE(window.statusText->isVisible());
  EXPECT_TRUE(window.sensorTypeActions.back()->isChecked());  // OMB-3
  EXPECT_EQ(window.state().versionFinderPath, "/versionfinder/OMB3-Firmware.txt");
  EXPECT_EQ(window.state().updaterFirmwareVersion, 326u);

  // The shortcuts of the form.
  EXPECT_EQ(window.OpenFirmwareFile1->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(window.UpdateFirmware1->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(window.DumpFirmwareImage1->shortcut(), QKeySequence("Ctrl+Alt+D"));
  EXPECT_EQ(window.Exit1->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(window.Help2->shortcut(), QKeySequence("F1"));

  // The log sits in the data folder under the caption's name and logs in detail.
  EXPECT_TRUE(window.state().errorLogPath.ends_with(
      "/Norquil/VeskBSL/OMB-3 Rain Gauge Firmware Updater.errors.txt"));
  EXPECT_EQ(window.log()->level(), kLogDetail);
  window.close();
}

// Factory mode reaches "Dump Firmware Image..." by its keys although the menu never shows it;
// other modes do not.
TEST(StartupTest, FactoryModeDumpsTheImageByItsKeys) {
  for (const bool factory : {true, false}) {
    SCOPED_TRACE(factory);
    ResetStoredValues({});
    WindowFakes fakes;
    TfrmMain window(FakeOptions(
        fakes, factory ? std::vector<std::string>{"-factory"} : std::vector<std::string>{}));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.DumpFirmwareImage1->isVisible());
    QString title;
    QTimer::singleShot(300, [&title] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        title = dialog->windowTitle();
        dialog->close();
      }
    });
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTest::qWait(500);
    EXPECT_EQ(title, factory ? QString("Save Firmware Image") : QString());
    window.close();
  }
}

TEST(StartupTest, StoredValuesComeBackAndAreWrittenAtClose) {
  // VerboseLog 0 changes nothing: every start logs in detail and stores 1 again.
  ResetStoredValues({.findAllComms = 1, .verboseLog = 0, .commPort = "ttyUSB1"});
  WindowFakes fakes;
  fakes.ports = {Port("ttyS0", "ttyS0 Communications Port"), Port("ttyS1", "ttyS1 (busy)"),
                 Port("ttyUSB1", "ttyUSB1 USB Serial Port")};
  {
    TfrmMain window(FakeOptions(fakes));
    window.show();
    EXPECT_TRUE(window.ForceFindAllCommPorts1->isChecked());
    ASSERT_FALSE(fakes.findAllSeen.empty());
    EXPECT_TRUE(fakes.findAllSeen.back());
    EXPECT_EQ(window.state().selectedPortIndex, 2);
    EXPECT_EQ(window.cbCommPort->currentText(), "ttyUSB1 USB Serial Port");
    EXPECT_EQ(window.log()->level(), kLogDetail);

    window.ForceFindAllCommPorts1->trigger();  // off again
    window.close();
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_EQ(StoredValue("FindAllComms").toInt(), 0);
  EXPECT_EQ(StoredValue("VerboseLog").toInt(), 1);
  EXPECT_EQ(StoredValue("CommPort").toString(), "ttyUSB1");
}

TEST(StartupTest, AStoredPortThatIsGoneGivesWayToTheFirstListed) {
  ResetStoredValues({.commPort = "ttyUSB7"});
  WindowFakes fakes;
  {
    TfrmMain window(FakeOptions(fakes));
    window.show();
    EXPECT_EQ(window.state().selectedPortIndex, 0);
    EXPECT_EQ(window.state().commPortName, "ttyS0");
    EXPECT_EQ(window.cbCommPort->currentText(), "ttyS0 Communications Port");
    window.close();
  }
  EXPECT_EQ(StoredValue("CommPort").toString(), "ttyS0");
}

TEST(StartupTest, NoPortsDisableStartUntilOneIsPicked) {
  ResetStoredValues({.commPort = "ttyUSB0"});
  WindowFakes fakes;
  fakes.ports.clear();
  TfrmMain window(FakeOptions(fakes));
  window.show();
  EXPECT_EQ(window.cbCommPort->count(), 1);
  EXPECT_EQ(window.cbCommPort->itemText(0), "No Comm Ports Found");
  EXPECT_EQ(window.state().commPortName, "");
  EXPECT_FALSE(window.btnStart->isEnabled());

  // Dropping the list down again still finds nothing; picking the placeholder chooses nothing.
  window.cbCommPortDropDown();
  EXPECT_EQ(window.cbCommPort->itemText(0), "No Comm Ports Found");
  window.cbCommPortChange(0);
  EXPECT_FALSE(window.btnStart->isEnabled());

  // An adapter is plugged in: the next drop-down lists it and picking it enables Start.
  fakes.ports = {Port("ttyUSB0", "ttyUSB0 USB Serial Port")};
  window.cbCommPortDropDown();
  ASSERT_EQ(window.cbCommPort->count(), 1);
  EXPECT_EQ(window.cbCommPort->itemText(0), "ttyUSB0 USB Serial Port");
  window.cbCommPortChange(0);
  EXPECT_EQ(window.state().commPortName, "ttyUSB0");
  EXPECT_TRUE(window.btnStart->isEnabled());
  window.close();
}

TEST(StartupTest, ARefreshedListKeepsShowingTheChosenPort) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes));
  window.show();
  window.cbCommPortChange(1);
  ASSERT_EQ(window.state().commPortName, "ttyUSB0");

  // A new port sorts in before the chosen one: the list must not show a different port from the
  // one Start would open.
  fakes.ports = {Port("ttyACM0", "ttyACM0 USB Serial Port"), Port("ttyS0", "ttyS0 Port"),
                 Port("ttyUSB0", "ttyUSB0 Norquil YBK [A1B2]")};
  window.cbCommPortDropDown();
  EXPECT_EQ(window.cbCommPort->currentText(), "ttyUSB0 Norquil YBK [A1B2]");
  EXPECT_EQ(window.state().selectedPortIndex, 2);
  EXPECT_EQ(window.state().commPortName, "ttyUSB0");

  // The chosen port is unplugged: it stays chosen, on a line of its own that says it is gone,
  // instead of the list showing another port while Start would open the vanished one.
  fakes.ports = {Port("ttyS0", "ttyS0 Port")};
  window.cbCommPortDropDown();
  ASSERT_EQ(window.cbCommPort->count(), 2);
  EXPECT_EQ(window.cbCommPort->itemText(0), "ttyS0 Port");
  EXPECT_EQ(window.cbCommPort->currentIndex(), 1);
  EXPECT_EQ(window.cbCommPort->currentText(), "ttyUSB0 Norquil YBK [A1B2] (gone)");
  EXPECT_EQ(window.state().commPortName, "ttyUSB0");
  // Still gone at the next look; back in its place once it is plugged in again.
  window.cbCommPortDropDown();
  EXPECT_EQ(window.cbCommPort->currentText(), "ttyUSB0 Norquil YBK [A1B2] (gone)");
  fakes.ports = {Port("ttyS0", "ttyS0 Port"), Port("ttyUSB0", "ttyUSB0 Norquil YBK [A1B2]")};
  window.cbCommPortDropDown();
  EXPECT_EQ(window.cbCommPort->count(), 2);
  EXPECT_EQ(window.cbCommPort->currentText(), "ttyUSB0 Norquil YBK [A1B2]");
  window.close();
}

TEST(StartupTest, SensorTypeItemsMoveTheCheckMarkAndTheProduct) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes, {"-factory"}));
  window.show();
  QAction* kind7KA = window.sensorTypeActions.front();
  ASSERT_EQ(kind7KA->objectName(), "N7KA1");
  kind7KA->trigger();

  int checked = 0;
  for (QAction* item : window.sensorTypeActions) {
    checked += item->isChecked() ? 1 : 0;
  }
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(kind7KA->isChecked());
  EXPECT_EQ(window.state().sensorType, 122);
  EXPECT_EQ(window.state().productName, "7KA Sensor");
  EXPECT_EQ(window.userText1->text(), "This utility updates 7KA Sensor firmware to");
  EXPECT_EQ(window.windowTitle(), "OMB-3 Rain Gauge Firmware Updater");

  window.CheckforUpdates1->trigger();
  ASSERT_FALSE(fakes.versionChecks.empty());
  EXPECT_EQ(fakes.versionChecks.back().versionFinderPath, "/versionfinder/7KA-Firmware.txt");
  EXPECT_FALSE(fakes.versionChecks.back().quiet);
  // The check's title names the product now chosen; the caption stays the start-up one.
  EXPECT_EQ(fakes.versionChecks.back().title, "7KA Sensor Firmware Updater");
  window.close();
}

TEST(StartupTest, WebFeaturesRunThroughTheirHooks) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes));
  window.show();
  // The quiet check follows start-up by itself.
  QTRY_COMPARE(fakes.versionChecks.size(), size_t{1});
  EXPECT_TRUE(fakes.versionChecks[0].quiet);
  EXPECT_EQ(fakes.versionChecks[0].updaterFirmwareVersion, 326u);
  EXPECT_EQ(fakes.versionChecks[0].title, "OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(fakes.versionChecks[0].window, &window);
  window.SendFeedbacktoNorquil1->trigger();
  ASSERT_EQ(fakes.feedbacks.size(), 1u);
  EXPECT_EQ(fakes.feedbacks[0].windowCaption, "OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(fakes.feedbacks[0].softwareVersion, "OMB-3 3.26");
  EXPECT_EQ(fakes.feedbacks[0].errorLogPath, window.state().errorLogPath);
  window.close();
}

// The status line and the instruction above the port list change all through an update; the
// window keeps its size, and the status texts it keeps after a run fit in it.
TEST(StartupTest, TheWindowKeepsItsSizeWhileARunChangesItsLines) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  const QSize before = window.size();
  struct Lines {
    const char* connect;
    std::string status;  // empty: hidden
  };
  for (const Lines& lines :
       {Lines{"Do NOT disconnect OMB-3 Rain Gauge until finished.",
              "Connecting to OMB-3 Rain Gauge..."},
        Lines{"You may disconnect your OMB-3 Rain Gauge now.",
              "Successfully updated firmware in 128 seconds."},
        Lines{"Connect OMB-3 Rain Gauge to computer comm port.", UnfinishedUpdateStatus()},
        Lines{"Connect OMB-3 Rain Gauge to computer comm port.", ""}}) {
    SCOPED_TRACE(lines.status);
    window.frontEnd().SetConnectLabel(lines.connect);
    if (lines.status.empty()) {
      window.frontEnd().HideStatus();
    } else {
      window.frontEnd().ShowStatus(lines.status);
    }
    QApplication::processEvents();
    EXPECT_EQ(window.size(), before);
    if (!lines.status.empty()) {
      EXPECT_GE(window.statusText->width(),
                window.statusText->fontMetrics().horizontalAdvance(window.statusText->text()));
    }
  }
  window.close();
}

TEST(StartupTest, SerialNumberBoxFollowsItsMenuItem) {
  ResetStoredValues();
  WindowFakes fakes;
  TfrmMain window(FakeOptions(fakes, {"-factory"}));
  window.show();
  EXPECT_FALSE(window.newSNstr->isVisible());
  window.PromptforSerialNumber1->trigger();
  EXPECT_TRUE(window.state().replaceSerialNumber);
  EXPECT_TRUE(window.newSNstr->isVisible());
  EXPECT_TRUE(window.newSN->isVisible());
  EXPECT_EQ(window.newSNstr->maxLength(), 15);
  window.PromptforSerialNumber1->trigger();
  EXPECT_FALSE(window.newSNstr->isVisible());
  EXPECT_FALSE(window.state().replaceSerialNumber);
  window.close();
}

}  // namespace
}  // namespace vesk::test
