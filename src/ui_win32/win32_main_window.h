// Win32MainWindow: the updater's main window on Windows, a view over MainWindowModel in plain
// Win32 and common controls. It builds the form's components and menus (from the model's menu
// table), hands the user's actions to the model and draws what the model says. An update runs
// on the model's worker thread, which reaches this window only through Post (PostMessage).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui_win32/win32_registry.h"
#include "window/main_window_menus.h"
#include "window/main_window_model.h"
#include "window/main_window_view.h"

namespace vesk {

class Win32MainWindow final : public MainWindowView {
 public:
  explicit Win32MainWindow(HINSTANCE instance);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // Makes the model over this window, shows the window and runs the model's start-up.
  void Show(MainWindowOptions options, int showCommand);
  // The message loop, until the window has closed; the program's exit code.
  int Run();
  HWND hwnd() const { return window_; }
  // The window behind a handle that Handle() gave out (null for any other).
  static Win32MainWindow* Of(HWND window);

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

 private:
  // One item of the menu bar: a table entry, or one of the sensor types after "Set Digital
  // Sensor to:". Win32 menus cannot hide an item, so a menu is rebuilt from these on a change.
  struct MenuSlot {
    size_t heading = 0;
    const MenuEntry* entry = nullptr;  // null for a sensor type
    size_t sensorIndex = 0;
    std::wstring caption;  // with "\t" and the shortcut
    bool separator = false;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateComponents();
  void CreateMenus();
  void RebuildMenu(size_t heading);
  MenuSlot* SlotOf(ItemRef item);
  void OnCommand(int id, int code);
  // One message through the accelerators, the dialog keys and the window.
  void Dispatch(MSG& message);
  int Scaled(int pixels) const;
  HWND ButtonOf(WindowItem item) const;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  // Where Post sends work: read by worker threads, cleared when the window goes.
  std::atomic<HWND> postTarget_{nullptr};
  HMENU menuBar_ = nullptr;
  std::vector<HMENU> popups_;
  std::vector<MenuSlot> slots_;
  HACCEL accelerators_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int dpi_ = 96;
  bool busyCursor_ = false;
  int defaultButton_ = 0;
  RegistryStore store_{"VeskBSL"};

 public:
  // Components, named as on the form.
  HWND Image1 = nullptr;
  HWND userText1 = nullptr;
  HWND userText2 = nullptr;
  HWND lblConnect = nullptr;
  HWND commLabel = nullptr;
  HWND cbCommPort = nullptr;
  HWND Label1 = nullptr;
  HWND statusText = nullptr;
  HWND statusBar = nullptr;
  HWND newSN = nullptr;
  HWND newSNstr = nullptr;
  HWND btnClose = nullptr;
  HWND btnStart = nullptr;

 private:
  std::unique_ptr<MainWindowModel> model_;
};

}  // namespace vesk
