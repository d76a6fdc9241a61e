// TfrmMain: the updater's main window.
//
// The window picks the product this copy updates, reads the stored settings and the command-line
// switches, opens the log, creates the boot-loader host, lists the serial ports and waits for
// Start. An update runs on a worker thread through the injected runner; the window posts nothing
// to it but the keep-going flag, and the runner reaches the window only through its front end.
// Component, handler and menu names follow the window's form so that reports and logs from the
// field can be matched to the code.
#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serial/comm_port_enum.h"
#include "ui/main_window/main_window_options.h"
#include "update/front_end.h"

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

class QtUpdateFrontEnd;
class VeskLog;
struct VeskBSLHost;
class SerialBackend;

// The window's share of the application state.
struct MainWindowState {
  bool busy = false;
  bool digitalSensorMode = false;
  bool repMode = false;
  bool factoryMode = false;
  bool findAllCommPorts = false;
  bool verboseLog = false;
  bool replaceSerialNumber = false;
  bool dontEraseData = false;
  std::string commPortName;
  bool storedPortExists = false;
  std::string dataFolder;
  std::string productName;
  std::string errorLogPath;
  std::vector<CommPortEntry> portList;
  int32_t selectedPortIndex = 0;
  int32_t progressStep = 0;
  float progressPerBlock = 0.0f;
  uint32_t updaterFirmwareVersion = 0;
  int32_t sensorType = 0;
  std::string versionFinderPath;
};

// The port list holds at most this many ports.
inline constexpr size_t kPortListCapacity = 16;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(MainWindowOptions options, QWidget* parent = nullptr);
  ~TfrmMain() override;

  const MainWindowState& state() const { return state_; }
  VeskLog* log() const { return log_.get(); }
  VeskBSLHost* bslHost() const { return bslHost_.get(); }
  UpdateFrontEnd& frontEnd();
  // The window caption: the product name at start-up followed by " Firmware Updater".
  const std::string& caption() const { return caption_; }

  // Modal message that is also logged (see UpdateFrontEnd::TellUser).
  void TellUser(const std::string& text, const std::string& caption, MessageStyle style);
  // The close command: refused with "Don't Quit Now!" while an update runs.
  void ConfirmQuit();
  void ShowCalibrationNotice(int32_t deviceType);
  // Chooses the sensor type the next update checks and sets (the Settings menu items).
  void SelectSensorType(int32_t code);

  // Handlers, named as on the form.
  void FormShow();
  void FormClose();
  void cbCommPortDropDown();
  void cbCommPortChange(int index);
  void btnStartClick();
  void btnCloseClick();
  void Exit1Click();
  void UpdateFirmware1Click();
  void VerboseErrorFile1Click();
  void ForceFindAllCommPorts1Click();
  void PromptforSerialNumber1Click();
  void DontEraseData1Click();
  void timerStartTimer();
  void timerEraseWarnTimer();
  void timerConstructorErrorsTimer();
  void tWebCheckTimer();
  void CheckforUpdates1Click();
  void SendFeedbacktoNorquil1Click();
  void Help2Click();
  void About1Click();
  void OpenFirmwareFile1Click();
  void DumpFirmwareImage1Click();

  // Loads a TI-Text file in place of the image (what "&Open Firmware File..." does after its
  // dialog); shows the "File Error" message itself. Returns the loader's result.
  int32_t OpenFirmwareFile(const std::string& path);
  // Writes the image to `path` (after the "&Dump Firmware Image..." dialog).
  int32_t DumpFirmwareImage(const std::string& path);

 signals:
  // An update has ended and the window is idle again.
  void updateFinished(int result);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildComponents();
  void BuildMenus();
  void ApplyStartupProduct();
  void ReadStoredSettings();
  void OpenLogAndEngines();
  void FillPortList(bool atStartup);
  void FinishUpdate(const UpdateRunResult& run);
  void JoinWorker();
  // ConfirmQuit's decision: false (after the "Don't Quit Now!" box) while an update runs.
  bool MayQuit();
  void RunVersionCheck(bool quiet);
  UpdateRequest MakeUpdateRequest() const;
  std::string PortDescription() const;

  MainWindowOptions options_;
  MainWindowState state_;
  std::string caption_;
  bool shown_ = false;
  bool closeConfirmed_ = false;
  // Start found the chosen port closed to this user and said so instead of running.
  bool permissionToldAtStart_ = false;

  std::unique_ptr<VeskLog> log_;
  std::unique_ptr<SerialBackend> hostBackend_;
  std::unique_ptr<VeskBSLHost> bslHost_;
  std::unique_ptr<QtUpdateFrontEnd> frontEnd_;
  std::thread worker_;
  std::atomic<bool> workerDone_{true};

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
