// TfrmWeb: the feedback window, "Send Feedback to Norquil", which also carries the version check:
// the Qt view of FeedbackFormModel (web/feedback_form_model.h), which holds every rule of it.
//
// The web service is the one in VESKBSL_WEB_HOST, else the "WebHost" value of
// QSettings("Norquil Devices, Inc", "VeskBSL"), else Norquil's own (see web/web_host.h).
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "web/feedback_form_model.h"
#include "web/feedback_form_view.h"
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

class VeskLog;

class TfrmWeb : public QDialog, private FeedbackFormView {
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
  // Hands the form the main window's texts, cuts the log and opens the form (the model's Launch).
  void Launch(VeskLog* log, const FeedbackLaunch& launch) { model_.Launch(log, launch); }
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
  void SetLog(VeskLog* log) { model_.SetLog(log); }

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

  const WEB_FORM_INFO_TYPE& formInfo() const { return model_.formInfo(); }
  const std::string& feedbackTypeName() const { return model_.feedbackTypeName(); }
  const std::string& lastSendError() const { return model_.lastSendError(); }
  bool sending() const { return model_.sending(); }

 protected:
  void showEvent(QShowEvent* event) override;    // FormShow
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void reject() override;                        // Escape closes the window too

 private:
  // FeedbackFormView
  std::string Text(FeedbackInput input) const override;
  void SetText(FeedbackInput input, const std::string& text) override;
  int Chosen(FeedbackChoice choice) const override;
  void Choose(FeedbackChoice choice, int item) override;
  void Focus(FeedbackInput input) override;
  void SetPrompt(const std::string& text) override;
  void SetLogCheckBox(const std::string& text, bool checked) override;
  void SetSendEnabled(bool enabled) override;
  void SetBusyCursor(bool busy) override;
  void ShowProgress(bool shown) override;
  void SetProgressRange(int maximum) override;
  void SetProgress(int position) override;
  bool ShowMessage(const WebMessage& message) override;
  std::optional<std::string> PickFile(const std::string& folder) override;
  bool OpenLink(const std::string& link) override;
  void ShowForm() override;
  void HideForm() override;
  void CloseForm() override;
  bool IsFormVisible() const override;
  std::string ReadStoredText(const std::string& key) const override;
  void StoreText(const std::string& key, const std::string& value) override;
  std::string WebServiceHost() const override;
  std::string ApplicationName() const override;
  std::string ApplicationFilePath() const override;
  std::string ComputerInformation() const override;
  void RunOffWindowThread(const std::function<void()>& work) override;
  void Post(std::function<void()> work) override;

  void BuildControls();
  void LimitDescription();
  QLineEdit* LineEditOf(FeedbackInput input) const;
  QComboBox* ComboOf(FeedbackChoice choice) const;

  FeedbackFormModel model_{*this};
};

}  // namespace vesk
