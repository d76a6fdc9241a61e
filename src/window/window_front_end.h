// WindowFrontEnd: how an update running on a worker thread reaches the main window, whatever
// toolkit draws it.
//
// Status, progress, the connect label and sounds are posted to the window's thread and the
// worker carries on. Messages and questions are modal: the worker waits until the box it asked
// for has been closed on the window's thread, while the window itself stays live (its menus,
// Help and About keep working and keep the update's own posts flowing).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "update/front_end.h"

namespace vesk {

class MainWindowView;

class WindowFrontEnd : public UpdateFrontEnd {
 public:
  // What the status line shows (nothing: hidden), handed over on the window's thread.
  using StatusSink = std::function<void(const std::optional<std::string>& status)>;

  // Made on the window's thread, which is the one the boxes are shown on.
  WindowFrontEnd(MainWindowView& view, StatusSink status);

  void ShowStatus(const std::string& text) override;
  void HideStatus() override;
  void SetConnectLabel(const std::string& text) override;
  void Beep(MessageStyle style) override;
  bool KeepGoing() const override { return keepGoing_.load(); }

  // Set when a run starts; cleared by the close path so the boot-loader host stops.
  void SetKeepGoing(bool keepGoing) { keepGoing_.store(keepGoing); }
  // Once set (the window is going away), boxes are no longer shown: messages return at once and
  // questions answer Cancel, so a waiting worker can finish.
  void Abandon() { abandoned_.store(true); }

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override;
  void DrawProgress(int position) override;

 private:
  // Runs `work` on the window's thread: at once when already there, else soon (dropped once
  // this front end is gone).
  void Post(std::function<void()> work);
  // Runs `work` on the window's thread and waits for it (at once when already there). Not run
  // once abandoned.
  void OnWindowThread(const std::function<void()>& work);

  MainWindowView& view_;
  StatusSink status_;
  const std::thread::id windowThread_;
  std::atomic<bool> keepGoing_{true};
  std::atomic<bool> abandoned_{false};
  // Posted work holds a weak reference: work that arrives after this front end is gone is
  // dropped.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace vesk
