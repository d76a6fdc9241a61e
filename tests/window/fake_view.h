// A view of the main window's model that draws nothing: it records what the model set, answers
// the boxes from a queue, and runs posted work when the test serves its events.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window/main_window_view.h"

namespace vesk::test {

struct ShownBox {
  std::string caption;
  std::string text;
  MessageStyle style = MessageStyle::kCustom;
  bool onWindowThread = false;
};

class FakeView : public MainWindowView {
 public:
  // Starts with the menu items' first states, as a view that builds the menus has them.
  FakeView() { Reset(); }
  // Forgets what the model set, for a second model on the same view.
  void Reset();

  // What the model set. Run posts and ServeEventsUntil run on the window's (test's) thread.
  std::map<WindowText, std::string> texts;
  std::map<std::pair<WindowItem, size_t>, bool> enabled, visible, checked;
  WindowItem defaultButton = WindowItem::kStart;
  std::vector<std::string> portLines;
  int portCurrent = -1;
  int progress = 0;
  bool busyCursor = false;
  std::vector<WindowTimer> timersStarted;
  std::string serialNumber;
  std::vector<ShownBox> boxes;
  std::deque<bool> okAnswers;  // AskOkCancel: OK unless told otherwise
  std::vector<int> finished;
  bool closed = false;
  std::map<std::string, int> storedInts;
  std::map<std::string, std::string> storedTexts;

  // The status line as the user sees it: nothing while it is hidden.
  std::optional<std::string> Status() const;
  bool Enabled(WindowItem item) const { return enabled.at({item, 0}); }
  bool Visible(WindowItem item, size_t index = 0) const { return visible.at({item, index}); }
  std::vector<ShownBox> BoxesCaptioned(const std::string& caption) const;
  // Serves posted work until the model reports the end of a run.
  void ServeUntilFinished();
  // Runs the work posted so far.
  void ServePending();

  void SetText(WindowText which, const std::string& text) override { texts[which] = text; }
  void SetEnabled(ItemRef item, bool on) override { enabled[{item.item, item.index}] = on; }
  void SetVisible(ItemRef item, bool on) override { visible[{item.item, item.index}] = on; }
  void SetChecked(ItemRef item, bool on) override { checked[{item.item, item.index}] = on; }
  void SetDefaultButton(WindowItem button) override { defaultButton = button; }
  void Focus(WindowItem) override {}
  void SetPortList(const std::vector<std::string>& lines, int current) override {
    portLines = lines;
    portCurrent = current;
  }
  void SetProgress(int position) override { progress = position; }
  void SetBusyCursor(bool busy) override { busyCursor = busy; }
  void StartTimer(WindowTimer timer) override { timersStarted.push_back(timer); }
  std::string SerialNumberText() const override { return serialNumber; }
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  int ChooseFromList(const std::string&, const std::string&,
                     const std::vector<std::string>&) override {
    return -1;
  }
  void ShowDontQuit(const std::string& text) override;
  std::optional<std::string> ChooseFirmwareFile() override { return std::nullopt; }
  std::optional<std::string> ChooseDumpFile() override { return std::nullopt; }
  void Beep(MessageStyle) override {}
  void CloseWindow() override { closed = true; }
  void Post(std::function<void()> work) override;
  void ServeEventsUntil(const std::function<bool()>& done) override;
  void UpdateFinished(int result) override { finished.push_back(result); }
  std::optional<int> ReadStoredInt(const std::string& key) const override;
  std::optional<std::string> ReadStoredText(const std::string& key) const override;
  void StoreInt(const std::string& key, int value) override { storedInts[key] = value; }
  void StoreText(const std::string& key, const std::string& value) override {
    storedTexts[key] = value;
  }
  std::string ProgramFolder() const override { return "./"; }
  WindowHandle Handle() override { return this; }

 private:
  const std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vesk::test
