// Help, About, the launch error, the calibration reminders and the firmware-file commands.
#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "bsl/embedded_firmware.h"
#include "support/temp_dir.h"
#include "ui/main_window/tfrm_main.h"
#include "window/user_texts.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

// Each test builds its own window from FakeOptions(fakes_), and answerer_ is read back for the
// boxes that window showed, by caption or in full through seen().
class MessagesTest : public testing::Test {
 protected:
  // Stored values are reset before every test so that each window starts from the same saved
  // state.
  void SetUp() override { ResetStoredValues(); }
  WindowFakes fakes_;
  BoxAnswerer answerer_;
};

TEST_F(MessagesTest, HelpIsTheReaderVariantAndIsLogged) {
  TfrmMain window(FakeOptions(fakes_));
  window.show();
  window.Help2->trigger();
  const auto boxes = answerer_.WithCaption("Help");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].text;
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_TRUE(
      text.starts_with("The OMB-3 Rain Gauge Firmware Updater replaces the firmware that "
                       "operates your OMB-3 Rain Gauge.\n"));
  EXPECT_NE(text.find("Step 1. Connect your Pelmirat and OMB-3 Rain Gauge to an available serial "
                      "communication port \non your computer.\n\n"),
            std::string::npos);
  // The erase warning is only in the help of kinds that have it, and this default kind is expected
  // without it.
  EXPECT_EQ(text.find("WARNING: Updating the firmware"), std::string::npos);
  EXPECT_NE(text.find("an authorized Norquil Distributor for help:\n\nNorquil Devices, Inc.\n"),
            std::string::npos);
  // Logged whole, once the box was closed.
  EXPECT_NE(LogText(window).find("ErrorOK Told User:: " + text), std::string::npos);
  window.close();
}

TEST_F(MessagesTest, HelpCarriesTheEraseWarningOnlyWhenTheKindHasIt) {
  const std::string with = HelpText("RVAN Firmware Updater", "RVAN", true, false);
  EXPECT_NE(with.find("WARNING: Updating the firmware in your RVAN will erase any stored "
                      "measurement data.\nPlease download any measurement data stored in yourRVAN "
                      "that you want to save.\n\n"),
            std::string::npos);
  EXPECT_NE(with.find("Step 1. Connect your RVAN to an available serial communication port on "
                      "your computer.\n\n"),
            std::string::npos);
}

TEST_F(MessagesTest, AboutNamesTheVersionsAndTheRights) {
  TfrmMain window(FakeOptions(fakes_));
  window.show();
  window.About1->trigger();
  const auto boxes = answerer_.WithCaption("About OMB-3 Rain Gauge Firmware Updater");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_NE(boxes[0].text.find("OMB-3 3.26"), std::string::npos);
  EXPECT_NE(boxes[0].text.find("1.15.0.83"), std::string::npos);
  EXPECT_NE(boxes[0].text.find("\u00a9"), std::string::npos);
  window.close();
  // A program without version information says so.
  EXPECT_NE(AboutText("X Firmware Updater", "X 1.00", "").find("version Unknown"),
            std::string::npos);
}

TEST_F(MessagesTest, ADamagedImageEndsTheProgramWithTheLaunchError) {
  EmbeddedFirmware damaged = BuiltInFirmware();
  // Adding one to the expected checksum makes the built-in image fail its check, which the log
  // below records as constructor error -101.
  damaged.expectedChecksum += 1;
  MainWindowOptions options = FakeOptions(fakes_);
  options.firmware = &damaged;
  TfrmMain window(std::move(options));
  window.show();
  // The window is expected to close itself after the error box; up to 20 seconds are allowed for
  // that.
  QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);

  const auto boxes = answerer_.WithCaption("Application Launch Error");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text,
            "The internal firware file for this OMB-3 Rain Gauge Firmware Updater is corrupt.\n\n"
            "Please restart this application and try again.");
  EXPECT_NE(LogText(window).find("VeskBSL frmMain: HostBSL class got an constructor error (-101)"),
            std::string::npos);
}

TEST_F(MessagesTest, CalibrationRemindersByDeviceType) {
  struct Case {
    int32_t deviceType;
    const char* caption;  // null: nothing is shown
  };
  // Types 7, 8 and 9 each have a reminder, while 10 and 0 have none, so CalibrationNoticeFor
  // returns an empty optional for those two.
  for (const Case& c :
       {Case{7, "RJ8 Pro Calibration"}, Case{8, "Please Calibrate Your QK-37"},
        Case{9, "Please Calibrate Your Porometer"}, Case{10, nullptr}, Case{0, nullptr}}) {
    SCOPED_TRACE(c.deviceType);
    const auto notice = CalibrationNoticeFor(c.deviceType);
    ASSERT_EQ(notice.has_value(), c.caption != nullptr);
    if (notice) {
      EXPECT_EQ(notice->caption, c.caption);
    }
  }
  TfrmMain window(FakeOptions(fakes_));
  window.show();
  // Type 10 has no reminder, so only the call for 9 shows a box, which is why exactly one box is
  // seen.
  window.ShowCalibrationNotice(10);
  window.ShowCalibrationNotice(9);
  ASSERT_EQ(answerer_.seen().size(), 1u);
  EXPECT_EQ(answerer_.seen()[0].caption, "Please Calibrate Your Porometer");
  EXPECT_EQ(answerer_.seen()[0].icon, QMessageBox::Warning);
  window.close();
}

TEST_F(MessagesTest, OpeningAFirmwareFileRenamesTheWindowOrSaysWhyNot) {
  TempDir dir;
  const std::string good = dir.File("RVAN 3.26.txt");
  // The bad file differs from the good one only in lacking the @FFFE block.
  WriteFile(good, "@8000\n0F 12 0E 12\n@FFFE\n54 83\nq\n");
  const std::string bad = dir.File("broken.txt");
  WriteFile(bad, "@8000\n0F 12 0E 12\nq\n");

  TfrmMain window(FakeOptions(fakes_, {"-rep"}));
  window.show();
  // A refused file returns -100 and leaves the version text at the built-in firmware's name.
  EXPECT_EQ(window.OpenFirmwareFile(bad), -100);
  ASSERT_EQ(answerer_.WithCaption("File Error").size(), 1u);
  EXPECT_EQ(answerer_.WithCaption("File Error")[0].text,
            "The file \"broken.txt\" is not a valid firmware file.\n"
            "Please choose a new firmware file to open.");
  EXPECT_EQ(window.userText2->text(), "OMB-3 3.26");

  // An accepted file returns 1, and the version text then matches the file's name without its
  // extension.
  EXPECT_EQ(window.OpenFirmwareFile(good), 1);
  EXPECT_EQ(window.userText2->text(), "RVAN 3.26");
  // The product name is taken from the window state rather than written out, so the test checks
  // only that both labels use it.
  const std::string device = window.state().productName;
  EXPECT_NE(device, "OMB-3 Rain Gauge");
  EXPECT_EQ(window.userText1->text().toStdString(),
            "This utility updates " + device + " firmware to");
  EXPECT_EQ(window.commLabel->text().toStdString(), "Connect to " + device + " with Comm Port");
  EXPECT_EQ(window.state().updaterFirmwareVersion, 326u);
  // The image text "@08000120F120E" is 14 characters long.
  EXPECT_FLOAT_EQ(window.state().progressPerBlock, 35328.0f / 14.0f);
  EXPECT_TRUE(window.btnStart->isEnabled());

  // The dump of the image can be read back as the compact text it came from.
  const std::string dump = dir.File("dump.txt");
  // A result of 1 means the dump was written; it starts with the address line and the bytes in the
  // same compact form counted above.
  EXPECT_EQ(window.DumpFirmwareImage(dump), 1);
  EXPECT_TRUE(ReadFile(dump).starts_with("@08000\n120F120E"));
  // A path inside a folder that does not exist makes the dump fail with a negative result and
  // exactly one Error box with the fixed prefix.
  EXPECT_LT(window.DumpFirmwareImage(dir.File("no/such/folder/dump.txt")), 0);
  ASSERT_EQ(answerer_.WithCaption("Error").size(), 1u);
  EXPECT_TRUE(answerer_.WithCaption("Error")[0].text.starts_with("Error saving firmware image: "));
  window.close();
}

}  // namespace
}  // namespace vesk::test
