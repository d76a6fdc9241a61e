// A feedback window talking to a local stand-in for the maker's web service, with a stand-in
// user who answers its message boxes, picks files and owns a browser.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSettings>
#include <QString>
#include <QTextEdit>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/local_web_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/web/tfrm_web.h"
#include "web/feedback_form.h"

namespace vesk::test {

class WebWindowTest : public ::testing::Test {
 protected:
  WebWindowTest() {
    // Both settings stores are cleared before anything else so that values saved by an earlier
    // test cannot reach this test's form.
    QSettings("Norquil Devices, Inc", "FeedbackForm").clear();
    QSettings("Norquil Devices, Inc", "VeskBSL").clear();
    // Routes are registered in the constructor, before SetUp starts the server, so they already
    // exist when the first request arrives.
    service_.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html>Norquil</html>", "text/html");
    });
    service_.server().Get("/versionfinder/OMB3-Firmware.txt",
                          [this](const httplib::Request&, httplib::Response& response) {
                            std::lock_guard<std::mutex> lock(mutex_);
                            // The handler runs on the server's thread, so it reads versionFile_
                            // under mutex_, the same lock the test thread takes.
                            response.set_content(versionFile_, "text/plain");
                          });
    service_.server().Post(kFeedbackScriptPath,
                           [this](const httplib::Request&, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
                             // The body is read before the lock is taken, so a slow upload does
                             // not block Posted() or HoldAnswer() on the test thread.
                             std::vector<ReceivedPart> parts = LocalWebServer::ReadParts(reader);
                             std::unique_lock<std::mutex> lock(mutex_);
                             // The post is recorded before the wait. A test that called
                             // HoldAnswer() can therefore see the request in Posted() while the
                             // window is still waiting for its reply.
                             posted_.push_back(std::move(parts));
                             // The handler blocks here until ReleaseAnswer() clears holdAnswer_.
                             // The predicate form means a notify that comes before the wait is not
                             // lost.
                             released_.wait(lock, [this] { return !holdAnswer_; });
                             response.set_content(answer_, "text/html");
                           });
  }
  // Clearing the hold here, in the destructor body, lets a handler still blocked on released_
  // return before any member is destroyed.
  ~WebWindowTest() override { ReleaseAnswer(); }

  void SetUp() override {
    service_.Start();
    // The variable is set after Start(), from the running server's Host(), so the window talks to
    // this server.
    host_ = std::make_unique<ScopedEnv>("VESKBSL_WEB_HOST", service_.Host().c_str());
    web_.showMessage = [this](const WebMessage& message) {
      told_.push_back(message);
      // With no scripted answer left, the box gets false: a Yes/No box counts as No, and an OK box
      // needs no entry. For example, answers_ {true} makes the first question Yes and the second
      // No.
      if (answers_.empty()) {
        return false;
      }
      const bool yes = answers_.front();
      answers_.pop_front();
      return yes;
    };
    web_.openLink = [this](const QString& link) {
      opened_.push_back(link.toStdString());
      // Every link is recorded. The return value lets a test make the browser fail by clearing
      // browserWorks_.
      return browserWorks_;
    };
    web_.pickFile = [this](const QString& folder) {
      // The offered folder is recorded so a test can check where the dialog opened.
      pickedIn_ = folder.toStdString();
      return QString::fromStdString(fileToPick_);
    };
    // The log is written before SetFormInfo, because attachment1 names this file.
    WriteFile(LogPath(), "1 Dec 2014 23:59:07 - VeskBSL: started\r\n");
    WEB_FORM_INFO_TYPE info;
    info.programName = "OMB-3 Rain Gauge Firmware Updater";
    info.softwareVersion = "OMB-3 3.26";
    info.defaultRecipient = kDefaultFeedbackRecipient;
    info.attachment1 = LogPath();
    info.installFolder = dir_.path().string();
    web_.SetFormInfo(info);
  }

  std::string LogPath() const { return dir_.File("OMB-3 Rain Gauge Firmware Updater.errors.txt"); }

  // Opens the window and fills in what a user must.
  void OpenAndFill() {
    web_.OpenFeedback();
    ASSERT_TRUE(web_.isVisible());
    web_.edName->setText("Ada Tech");
    web_.edEmail->setText("ada@field.example");
    web_.reDescription->setPlainText("The gauge stopped after the update.");
  }

  // fileToPick_ must be set before the click, because the click calls the pickFile hook, which
  // returns it.
  void PickFile(const std::string& path) {
    fileToPick_ = path;
    web_.btnSendFileClick();
  }

  // A copy is returned under the lock, so the caller can inspect it while the handler may still
  // append.
  std::vector<std::vector<ReceivedPart>> Posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }

  void HoldAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAnswer_ = true;
  }
  void ReleaseAnswer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holdAnswer_ = false;
    }
    // Notifying after the lock is released lets the woken handler take mutex_ at once and see
    // holdAnswer_ false.
    released_.notify_all();
  }

  // The server's handler uses these: they outlive it.
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::vector<ReceivedPart>> posted_;
  bool holdAnswer_ = false;
  std::string answer_ = "<html>Script Completed</html>";
  std::string versionFile_;  // what the service's version file holds

  TempDir dir_;
  LocalWebServer service_;
  std::unique_ptr<ScopedEnv> host_;
  TfrmWeb web_;

  std::deque<bool> answers_;  // the user's Yes (true) or No to the next boxes; OK otherwise
  std::vector<WebMessage> told_;
  std::vector<std::string> opened_;
  bool browserWorks_ = true;
  std::string fileToPick_;
  std::string pickedIn_;
};

}  // namespace vesk::test
