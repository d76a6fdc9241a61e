// TfrmMain: the updater's main window in Qt.
//
// A view over MainWindowModel, which decides everything the window shows and does: the window
// builds its components and menus, hands the user's actions to the model's handlers and draws
// what the model tells it. Component and menu names follow the window's form so that reports
// and logs from the field can be matched to the code.
#pragma once

#include <QMainWindow>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/main_window_model.h"
#include "window/main_window_options.h"
#include "window/main_window_view.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vesk {

class TfrmMain : public QMainWindow, private MainWindowView {
  Q_OBJECT

 public:
  explicit TfrmMain(MainWindowOptions options, QWidget* parent = nullptr);
  ~TfrmMain() override;

  MainWindowModel& model() { return *model_; }
  const MainWindowState& state() const { return model_->state(); }
  VeskLog* log() const { return model_->log(); }
  VeskBSLHost* bslHost() const { return model_->bslHost(); }
  UpdateFrontEnd& frontEnd() { return model_->frontEnd(); }
  const std::string& caption() const { return model_->caption(); }

  void TellUser(const std::string& text, const std::string& caption, MessageStyle style) {
    model_->TellUser(text, caption, style);
  }
  void ShowCalibrationNotice(int32_t deviceType) { model_->ShowCalibrationNotice(deviceType); }
  void cbCommPortDropDown() { model_->cbCommPortDropDown(); }
  void cbCommPortChange(int index) { model_->cbCommPortChange(index); }
  int32_t OpenFirmwareFile(const std::string& path) { return model_->OpenFirmwareFile(path); }
  int32_t DumpFirmwareImage(const std::string& path) { return model_->DumpFirmwareImage(path); }

 signals:
  // An update has ended and the window is idle again.
  void updateFinished(int result);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildComponents();
  void BuildMenus();
  void BuildTimers();
  QTimer* TimerOf(WindowTimer timer) const;
  std::vector<QWidget*> WidgetsOf(WindowItem item) const;
  QAction* ActionOf(ItemRef item) const;

  // MainWindowView
  void SetText(WindowText which, const std::string& text) override;
  void SetEnabled(ItemRef item, bool enabled) override;
  void SetVisible(ItemRef item, bool visible) override;
  void SetChecked(ItemRef item, bool checked) override;
  void SetDefaultButton(WindowItem button) override;
  void Focus(WindowItem item) override;
  void SetPortList(const std::vector<std::string>& lines, int current) override;
  void SetProgress(int position) override;
  void SetBusyCursor(bool busy) override;
  void StartTimer(WindowTimer timer) override;
  std::string SerialNumberText() const override;
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override;
  void ShowDontQuit(const std::string& text) override;
  std::optional<std::string> ChooseFirmwareFile() override;
  std::optional<std::string> ChooseDumpFile() override;
  void Beep(MessageStyle style) override;
  void CloseWindow() override;
  void Post(std::function<void()> work) override;
  void ServeEventsUntil(const std::function<bool()>& done) override;
  void UpdateFinished(int result) override;
  std::optional<int> ReadStoredInt(const std::string& key) const override;
  std::optional<std::string> ReadStoredText(const std::string& key) const override;
  void StoreInt(const std::string& key, int value) override;
  void StoreText(const std::string& key, const std::string& value) override;
  std::string ProgramFolder() const override;
  WindowHandle Handle() override;

  bool shown_ = false;
  std::unique_ptr<MainWindowModel> model_;
  // The menu items the model addresses, by what it calls them.
  std::map<WindowItem, QAction*> actions_;

 public:
  // Components, named as on the form (public so that tests and screenshots can reach them).
  QLabel* Image1 = nullptr;
  QLabel* userText1 = nullptr;
  QLabel* userText2 = nullptr;
  QLabel* lblConnect = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* commLabel = nullptr;
  QComboBox* cbCommPort = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* statusText = nullptr;
  QProgressBar* statusBar = nullptr;
  QLabel* newSN = nullptr;
  QLineEdit* newSNstr = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnStart = nullptr;

  QTimer* timerStart = nullptr;
  QTimer* timerEraseWarn = nullptr;
  QTimer* timerConstructorErrors = nullptr;
  QTimer* tWebCheck = nullptr;

  QMenu* File1 = nullptr;
  QAction* OpenFirmwareFile1 = nullptr;
  QAction* UpdateFirmware1 = nullptr;
  QAction* DumpFirmwareImage1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Edit1 = nullptr;
  QAction* VerboseErrorFile1 = nullptr;
  QAction* ForceFindAllCommPorts1 = nullptr;
  QAction* DontEraseData1 = nullptr;
  QAction* PromptforSerialNumber1 = nullptr;
  QAction* N3 = nullptr;
  QAction* Set1 = nullptr;
  std::vector<QAction*> sensorTypeActions;  // in the order of kSensorTypeMenu
  QMenu* Help1 = nullptr;
  QAction* Help2 = nullptr;
  QAction* SendFeedbacktoNorquil1 = nullptr;
  QAction* CheckforUpdates1 = nullptr;
  QAction* N2 = nullptr;
  QAction* About1 = nullptr;
};

}  // namespace vesk
