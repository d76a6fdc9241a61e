// The version check as the main window runs it, the web message box, and where the window finds
// the service.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>

#include "log/vesk_log.h"
#include "ui/web/computer_information.h"
#include "ui/web/web_actions.h"
#include "ui/web/web_message_box.h"
#include "web/web_host.h"
#include "web_window_fixture.h"

namespace vesk::test {
namespace {

constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";
constexpr char kTitle[] = "OMB-3 Rain Gauge Firmware Updater";

class VersionCheckWindow : public WebWindowTest {
 protected:
  // versionFile_ is the body served for the version file. The lock keeps the serving side from
  // reading it mid-write.
  void Serve(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    versionFile_ = body;
  }
};

TEST_F(VersionCheckWindow, ANewerDownloadIsOfferedEvenAtStartUpAndOpenedOnYes) {
  // "3.27" is read as 327, which is newer than 326, so a Yes/No offer appears. The answer queued
  // here is Yes, which opens the link.
  Serve("3.27\nhttp://www.norquil.example/OMB3-327.exe\r\n");
  answers_ = {true};

  // The second argument false still shows the offer, since a newer version is always told.
  CheckForNewerVersion(web_, false, 326, kPath, "OMB-3 Rain Gauge");

  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "New Version Available");
  EXPECT_TRUE(told_[0].yesNo);
  EXPECT_EQ(opened_, std::vector<std::string>{"http://www.norquil.example/OMB3-327.exe"});
  EXPECT_FALSE(web_.isVisible());  // the check needs no window

  // No: nothing opens. A browser that cannot start: the link is given to type.
  told_.clear();
  opened_.clear();
  answers_ = {false};
  // The found version, 327, is returned even when the offer is declined.
  EXPECT_EQ(web_.FindNewerVersion(326, kPath, false, kTitle), 327u);
  EXPECT_TRUE(opened_.empty());

  told_.clear();
  answers_ = {true};
  // A browser launch that fails leads to a second message carrying the link as text. told_[0] is
  // the offer and told_[1] the launch error.
  browserWorks_ = false;
  web_.FindNewerVersion(326, kPath, true, kTitle);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_EQ(told_[1].caption, "Web Browser Launch Error");
  EXPECT_EQ(told_[1].type, WebDialogType::kWarning);
  EXPECT_EQ(told_[1].text, std::string(kTitle) +
                               " had trouble launching your web browser.\nPlease try manually "
                               "going to:\nhttp://www.norquil.example/OMB3-327.exe");
}

TEST_F(VersionCheckWindow, TheQuietCheckSaysNothingElse) {
  // A space also separates version and link, and "326" without a dot equals the current version,
  // so no offer is made.
  Serve("326 http://www.norquil.example/omb3.html");

  CheckForNewerVersion(web_, false, 326, kPath, "OMB-3 Rain Gauge");
  EXPECT_TRUE(told_.empty());

  CheckForNewerVersion(web_, true, 326, kPath, "OMB-3 Rain Gauge");
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Version Finder");
  EXPECT_EQ(told_[0].text, "You are using the latest version of " + std::string(kTitle) + ".");

  // Without a version file to ask for, nothing is asked and nothing is said.
  told_.clear();
  // An empty path or a current version of 0 returns 0 without asking the service.
  EXPECT_EQ(web_.FindNewerVersion(326, "", false, kTitle), 0u);
  EXPECT_EQ(web_.FindNewerVersion(0, kPath, false, kTitle), 0u);
  EXPECT_TRUE(told_.empty());

  // Failures are told only when the user asked.
  const std::string gone = UnreachableHost();
  ScopedEnv away("VESKBSL_WEB_HOST", gone.c_str());
  EXPECT_EQ(web_.FindNewerVersion(326, kPath, true, kTitle), 0u);
  EXPECT_TRUE(told_.empty());
  EXPECT_EQ(web_.FindNewerVersion(326, kPath, false, kTitle), 0u);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Version Check Error");
  EXPECT_NE(told_[0].text.find("\n\nError: "), std::string::npos);
}

// Precedence: the environment variable, then the stored WebHost, then the default. The file also
// holds CommPort, so the lookup must pick WebHost out of other keys and keep ":" and ";" intact.
TEST_F(WebWindowTest, TheStoredHostIsTheOneTheCommandLineReads) {
  // nullptr unsets the variable for this scope.
  ScopedEnv noHost("VESKBSL_WEB_HOST", nullptr);
  EXPECT_EQ(TfrmWeb::WebHost(), kDefaultWebHost);

  QSettings settings("Norquil Devices, Inc", "VeskBSL");
  settings.setValue("CommPort", "COM3");
  settings.setValue("WebHost", "http://127.0.0.1:8080/lab;2");
  settings.sync();
  EXPECT_EQ(TfrmWeb::WebHost(), "http://127.0.0.1:8080/lab;2");
  EXPECT_EQ(StoredWebHost(settings.fileName().toStdString()), "http://127.0.0.1:8080/lab;2");

  ScopedEnv host("VESKBSL_WEB_HOST", "http://127.0.0.1:9");
  EXPECT_EQ(TfrmWeb::WebHost(), "http://127.0.0.1:9");
}

// Each call for the same parent returns the same window, parented to it.
TEST(WebWindowOf, TheMainWindowKeepsOneFeedbackWindow) {
  QWidget mainWindow;
  TfrmWeb& web = WebWindowOf(&mainWindow);
  EXPECT_EQ(web.parentWidget(), &mainWindow);
  EXPECT_EQ(&WebWindowOf(&mainWindow), &web);
}

TEST_F(WebWindowTest, OpeningTheFormCutsTheLogOrNotesThatItWasEmpty) {
  FeedbackLaunch launch{"OMB-3 Rain Gauge Firmware Updater", "OMB-3 3.26", LogPath(),
                        dir_.path().string()};
  std::string longLog;
  // Lines are appended until the log reaches 100000 bytes. Opening the form must cut it to at most
  // 32768.
  while (longLog.size() < 100000) {
    longLog += "1 Dec 2014 23:59:07 - VeskBSL: line " + std::to_string(longLog.size()) + "\r\n";
  }
  WriteFile(LogPath(), longLog);
  VeskLog log(LogPath().c_str(), kLogDetail, false);

  SendFeedbacktoNorquil(web_, &log, launch);
  EXPECT_TRUE(web_.isVisible());
  EXPECT_LE(ReadFile(LogPath()).size(), 32768u);
  EXPECT_EQ(web_.formInfo().attachment1, LogPath());
  EXPECT_EQ(web_.formInfo().defaultRecipient, kDefaultFeedbackRecipient);
  web_.hide();

  // With the log removed, opening writes a line naming the program and noting the empty file.
  std::filesystem::remove(LogPath());
  SendFeedbacktoNorquil(web_, &log, launch);
  const std::string written = ReadFile(LogPath());
  EXPECT_NE(written.find(" - OMB-3 Rain Gauge Firmware Updater: Launching web feedback with an "
                         "empty error file.\r\n"),
            std::string::npos)
      << written;
}

// A zero-delay timer fires inside ShowWebMessage's modal loop, records the box and presses the
// case's button. The return value is true only for Yes.
TEST(WebMessageBox, ButtonsIconAndAnswerFollowTheMessage) {
  struct Case {
    WebMessage message;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    bool yes;
  };
  const Case cases[] = {
      {{"New?", "New Version Available", true, WebDialogType::kInformation},
       QMessageBox::Yes,
       QMessageBox::Information,
       true},
      {{"New?", "New Version Available", true, WebDialogType::kInformation},
       QMessageBox::No,
       QMessageBox::Information,
       false},
      {{"Oops", "Version Check Error", false, WebDialogType::kError},
       QMessageBox::Ok,
       QMessageBox::Critical,
       false},
      {{"Hmm", "Web Browser Launch Error", false, WebDialogType::kWarning},
       QMessageBox::Ok,
       QMessageBox::Warning,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.caption);
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // This ASSERT leaves only the lambda, not the test.
      ASSERT_NE(box, nullptr);
      buttons = box->standardButtons();
      defaultButton = box->standardButton(box->defaultButton());
      icon = box->icon();
      title = box->windowTitle();
      text = box->text();
      box->button(c.press)->click();
    });
    EXPECT_EQ(ShowWebMessage(nullptr, c.message), c.yes);
    // Yes/No boxes default to Yes. Every other box has OK alone.
    EXPECT_EQ(buttons, c.message.yesNo ? QMessageBox::Yes | QMessageBox::No
                                       : QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(defaultButton, c.message.yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(title.toStdString(), c.message.caption);
    EXPECT_EQ(text.toStdString(), c.message.text);
  }
  // Each dialog type maps to its own sound value.
  EXPECT_EQ(WebMessageSound(WebDialogType::kError), 0x10u);
  EXPECT_EQ(WebMessageSound(WebDialogType::kInformation), 0x40u);
  EXPECT_EQ(WebMessageSound(WebDialogType::kConfirmation), 0x20u);
  EXPECT_EQ(WebMessageSound(WebDialogType::kWarning), 0x30u);
}

TEST(ComputerInformation, WindowsVersionsAreNamedAsSupportKnowsThem) {
  struct Case {
    WindowsVersion version;
    const char* text;
  };
  // Each case's text shows major.minor and build. For the platform 1 case only the low 16 bits of
  // the build appear: 0x08AE is 2222. Unknown combinations give "Unknown ..." names or an empty
  // name.
  const Case cases[] = {
      {{2, 5, 1, 2600, "Service Pack 3"}, "Windows XP Service Pack 3 (Version 5.1 build 2600)"},
      {{2, 6, 0, 6002, "Service Pack 2"}, "Windows Vista Service Pack 2 (Version 6.0 build 6002)"},
      {{2, 10, 0, 19045, ""}, "Unknown WinNT  (Version 10.0 build 19045)"},
      {{2, 4, 0, 1381, "Service Pack 6"}, "Windows NT 4.0 Service Pack 6 (Version 4.0 build 1381)"},
      {{2, 5, 7, 1, ""}, " (Version 5.7 build 1)"},
      {{1, 4, 10, 0x040A08AE, " A "}, "Windows 98  A  (Version 4.10 build 2222)"},
      {{1, 4, 90, 3000, ""}, "Windows ME  (Version 4.90 build 3000)"},
      {{1, 5, 0, 1, ""}, "Unknown Win32  (Version 5.0 build 1)"},
      {{3, 1, 0, 7, "CE"}, "Unknown Windows Platform CE (Version 1.0 build 7)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsVersionText(c.version), c.text);
  }
#ifndef _WIN32
  // Off Windows the report includes the kernel version.
  EXPECT_NE(ComputerInformation().find(QSysInfo::kernelVersion().toStdString()), std::string::npos);
#endif
}

}  // namespace
}  // namespace vesk::test
