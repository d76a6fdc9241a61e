// MainWindowModel: what the updater's main window decides, without a toolkit.
//
// The model picks the product this copy updates, reads the stored settings and the command-line
// switches, opens the log, creates the boot-loader host, keeps the port list and waits for
// Start. It sets every label and menu item through its view, runs an update on a worker thread
// through the injected runner, and hears from the run through its front end. The Qt window and
// the Windows window are views over it: they build their components, hand the user's actions to
// the handlers below (named as on the form) and draw what they are told.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/comm_port_enum.h"
#include "update/front_end.h"
#include "window/main_window_options.h"
#include "window/main_window_view.h"

namespace vesk {

class SerialBackend;
class VeskLog;
class WindowFrontEnd;
struct VeskBSLHost;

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
  // The ports as listed, and after them the chosen port when it has gone from the system (its
  // line marked kGonePortMark) so that the list never shows another port than Start opens.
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
// The placeholder line of an empty port list.
inline constexpr char kNoPortsLine[] = "No Comm Ports Found";
// Ends the line of a chosen port that is no longer there.
inline constexpr char kGonePortMark[] = " (gone)";
// The stored settings' names.
inline constexpr char kStoredFindAllComms[] = "FindAllComms";
inline constexpr char kStoredVerboseLog[] = "VerboseLog";
inline constexpr char kStoredCommPort[] = "CommPort";

class MainWindowModel {
 public:
  // Made on the window's thread once the view's components exist; nothing is shown before
  // FormShow.
  MainWindowModel(MainWindowOptions options, MainWindowView& view);
  // Stops a run that is still going, lets it finish without boxes and waits for its thread.
  ~MainWindowModel();
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;

  const MainWindowState& state() const { return state_; }
  VeskLog* log() const { return log_.get(); }
  VeskBSLHost* bslHost() const { return bslHost_.get(); }
  UpdateFrontEnd& frontEnd();
  // The window caption: the product name at start-up followed by " Firmware Updater".
  const std::string& caption() const { return caption_; }

  // Modal message that is also logged (see UpdateFrontEnd::TellUser).
  void TellUser(const std::string& text, const std::string& caption, MessageStyle style);
  void ShowCalibrationNotice(int32_t deviceType);
  // Chooses the sensor type the next update checks and sets (the Settings menu items).
  void SelectSensorType(int32_t code);

  // Handlers, named as on the form.
  void FormShow();  // the first show only
  // The close box, Alt+F4, the window menu, and CloseWindow all end here: false keeps the
  // window open (an update runs: "Don't Quit Now!" was shown); true writes the stored settings
  // and the window may close.
  bool CloseRequested();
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
  void SensorTypeClick(size_t menuIndex);  // an item of kSensorTypeMenu
  void TimerFired(WindowTimer timer);
  void CheckforUpdates1Click();
  void SendFeedbacktoNorquil1Click();
  void Help2Click();
  void About1Click();
  void OpenFirmwareFile1Click();
  void DumpFirmwareImage1Click();
  // Ctrl+Alt+D: factory mode reaches "Dump Firmware Image..." by its keys while the menu never
  // shows the item.
  void DumpFirmwareImageKeys();

  // Loads a TI-Text file in place of the image (what "&Open Firmware File..." does after its
  // dialog); shows the "File Error" message itself. Returns the loader's result.
  int32_t OpenFirmwareFile(const std::string& path);
  // Writes the image to `path` (after the "&Dump Firmware Image..." dialog).
  int32_t DumpFirmwareImage(const std::string& path);

 private:
  void ApplyStartupProduct();
  void ApplySwitches();
  void ReadStoredSettings();
  void OpenLogAndEngines();
  void ShowProductTexts(const std::string& product, const std::string& firstConnectWords,
                        const std::string& secondConnectWord);
  void FillPortList(bool atStartup);
  void ShowPortList();
  void StartRun();
  void FinishUpdate(const UpdateRunResult& run);
  void JoinWorker();
  // Exit's decision: false (after the "Don't Quit Now!" box) while an update runs.
  bool MayQuit();
  void ConfirmQuit();
  // A web feature waits on the network: the busy cursor and `status` while it does.
  template <typename Work>
  void WhileWaitingOnTheWeb(const std::string& status, Work work);
  void RunVersionCheck(bool quiet);
  // The status line: the run's status, unless a web feature's wait shows its own over it.
  void SetRunStatus(const std::optional<std::string>& status);
  void ShowStatusLine();
  void ShowBusyCursor();
  UpdateRequest MakeUpdateRequest() const;
  std::string PortDescription() const;

  MainWindowOptions options_;
  MainWindowView& view_;
  MainWindowState state_;
  std::string caption_;
  std::string imageText_;  // what userText2 shows
  bool closeConfirmed_ = false;
  // Start found the chosen port closed to this user and said so instead of running.
  bool permissionToldAtStart_ = false;
  std::optional<std::string> runStatus_;
  std::optional<std::string> webStatus_;

  std::unique_ptr<VeskLog> log_;
  std::unique_ptr<SerialBackend> hostBackend_;
  std::unique_ptr<VeskBSLHost> bslHost_;
  std::unique_ptr<WindowFrontEnd> frontEnd_;
  std::thread worker_;
  std::atomic<bool> workerDone_{true};
  // Work the worker posts holds a weak reference: it is dropped once the model is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace vesk
