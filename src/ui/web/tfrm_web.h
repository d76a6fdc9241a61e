// TfrmWeb: the feedback window, "Send Feedback to Norquil", which also carries the version check.
//
// The window is created once with the main window as its parent and shown and hidden many times.
// Each showing reloads the remembered contact entries from the "FeedbackForm" settings and resets
// the description, the attachment, the choices and the progress bar. On Send it checks the
// entries, stores them (whatever happens next), and posts everything with the program's log to
// the maker's feedback script. The network calls run off the window's thread while its events
// keep flowing; closing the window during an upload aborts it.
//
// The web service is the one in VESKBSL_WEB_HOST, else the "WebHost" value of
// QSettings("Norquil Devices, Inc", "VeskBSL"), else Norquil's own (see web/web_host.h).
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "web/web_message.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace vesk {

// The nine texts the main window hands to the form before opening it.
struct WEB_FORM_INFO_TYPE {
  std::string programName;        // the main window's caption
  std::string softwareVersion;    // the embedded firmware's product-and-version text
  std::string registeredName;     // replaces the name field when not empty
  std::string registeredCompany;  // replaces the company field when not empty
  std::string defaultRecipient;   // "EmailTo" when the user names no representative
  std::string attachment1;        // the log file
  std::string attachment2;
  std::string attachment3;
  std::string installFolder;  // first folder of the file dialog
};

class VeskLog;

class TfrmWeb : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmWeb(QWidget* mainWindow = nullptr);
  ~TfrmWeb() override;

  // What the window needs from the desktop; tests replace them. By default: ShowWebMessage
  // centred on the main window, the desktop's web browser (http and https links only), and the
  // file-open dialog (the full path picked, or empty).
  std::function<bool(const WebMessage&)> showMessage;
  std::function<bool(const QString& link)> openLink;
  std::function<QString(const QString& folder)> pickFile;

  // Copies the nine texts; returns 1.
  int32_t SetFormInfo(const WEB_FORM_INFO_TYPE& info);
  // Shows the window when the feedback service can be reached; otherwise says why not.
  void OpenFeedback();
  // Sends the form: 1 sent; 0 nothing sent (the picked file could not be attached, the user was
  // told); kWebSendFailed otherwise, with the reason in lastSendError.
  int32_t SendFeedback();
  // The version check: the version found, or 0 when no request was made or the check failed.
  // Not `quiet`, every outcome is told; quiet, only a newer version is offered.
  uint32_t FindNewerVersion(uint32_t currentVersion, const std::string& path, bool quiet,
                            const std::string& title);
  // The message box of both features, through showMessage. True when the user answered Yes.
  bool ShowWebMessage(const std::string& text, const std::string& caption, bool yesNo,
                      uint8_t dialogType);
  // The chosen answer channel in words.
  QString RespondViaText() const;
  // The web service this window talks to.
  static std::string WebHost();
  // Where the web requests write what went wrong in the client's own words; may be null.
  void SetLog(VeskLog* log) { log_ = log; }

  // The handlers of the window's controls.
  void cbFeedbackTypeChange();
  void btnSendFileClick();
  void btnSendClick();

  // The controls, named as on the form.
  QLabel* lblDescription = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edCompany = nullptr;
  QLineEdit* edEmail = nullptr;
  QLineEdit* edTelephone = nullptr;
  QComboBox* cbFeedbackType = nullptr;
  QComboBox* cbRespondVia = nullptr;
  QTextEdit* reDescription = nullptr;
  QLineEdit* edSendFile = nullptr;
  QToolButton* btnSendFile = nullptr;
  QCheckBox* chkErrorLog = nullptr;
  QLineEdit* edEmailTo = nullptr;
  QProgressBar* pbWeb = nullptr;
  QPushButton* btnSend = nullptr;

  const WEB_FORM_INFO_TYPE& formInfo() const { return info_; }
  const std::string& feedbackTypeName() const { return feedbackTypeName_; }
  const std::string& lastSendError() const { return lastSendError_; }
  bool sending() const { return sending_; }

 protected:
  void showEvent(QShowEvent* event) override;    // FormShow
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void reject() override;                        // Escape closes the window too

 private:
  VeskLog* log_ = nullptr;

  void BuildControls();
  void FormShow();
  void FormClose();
  void LimitDescription();
  void HTTPWorkBegin(int64_t total);
  void HTTPWork(int64_t count);
  void HTTPWorkEnd();

  WEB_FORM_INFO_TYPE info_;
  std::string feedbackTypeName_;
  std::string lastSendError_;
  std::string savedEmailTo_;
  std::string pickedFile_;  // full path of the file shown in edSendFile
  bool sending_ = false;
  std::atomic<bool> abortUpload_{false};
};

}  // namespace vesk
