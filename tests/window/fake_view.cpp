/*
 * Records everything the model asks of the window instead of drawing it. Setters write into maps
 * keyed by item and index, and message boxes are appended to `boxes`, each noting whether it came
 * from the thread that built the view. Work handed to Post waits in a mutex-guarded queue and runs
 * only when the test calls ServePending, ServeEventsUntil or ServeUntilFinished. Reset seeds the
 * maps from the menu table so that Enabled and Visible can use at() on those items without
 * throwing.
 */
#include "fake_view.h"

#include <chrono>

#include "window/main_window_menus.h"

namespace vesk::test {

// Clears every recorded map and list, then restores each item's starting state from
// kMainWindowMenus. `defaultButton`, `progress`, `okAnswers` and the stored settings are left
// untouched.
void FakeView::Reset() {
  texts.clear();
  enabled.clear();
  visible.clear();
  checked.clear();
  timersStarted.clear();
  boxes.clear();
  finished.clear();
  for (const MenuHeading& heading : kMainWindowMenus) {
    for (const MenuEntry& entry : heading.entries) {
      // kOther entries have no item to key the maps by, so they are skipped.
      if (entry.item != WindowItem::kOther) {
        enabled[{entry.item, 0}] = entry.enabled;
        visible[{entry.item, 0}] = entry.visible;
        checked[{entry.item, 0}] = entry.checked;
      }
    }
  }
  // Start, Close and the port list are not menu entries, so their starting enabled state is set
  // here.
  for (WindowItem item : {WindowItem::kStart, WindowItem::kClose, WindowItem::kPortList}) {
    enabled[{item, 0}] = true;
  }
}

std::optional<std::string> FakeView::Status() const {
  const auto shown = visible.find({WindowItem::kStatusLine, 0});
  if (shown == visible.end() || !shown->second) {
    return std::nullopt;
  }
  // at() throws if the status line was made visible but no status text was ever set.
  return texts.at(WindowText::kStatus);
}

std::vector<ShownBox> FakeView::BoxesCaptioned(const std::string& caption) const {
  std::vector<ShownBox> found;
  for (const ShownBox& box : boxes) {
    if (box.caption == caption) {
      found.push_back(box);
    }
  }
  return found;
}

void FakeView::ShowMessage(const std::string& text, const std::string& caption,
                           MessageStyle style) {
  // Compares against the thread id captured when the view was built, which is how tests prove that
  // a box raised from the worker was relayed through Post.
  boxes.push_back({caption, text, style, std::this_thread::get_id() == windowThread_});
}

bool FakeView::AskOkCancel(const std::string& text, const std::string& caption) {
  boxes.push_back(
      {caption, text, MessageStyle::kWarning, std::this_thread::get_id() == windowThread_});
  // An empty answer queue means OK, so tests only queue answers for the boxes they want refused.
  if (okAnswers.empty()) {
    return true;
  }
  const bool ok = okAnswers.front();
  okAnswers.pop_front();
  return ok;
}

void FakeView::ShowDontQuit(const std::string& text) {
  // Marked as shown on the window thread without checking the thread.
  boxes.push_back({"Don't Quit Now!", text, MessageStyle::kWarning, true});
}

void FakeView::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(work));
  }
  // Notifies after the lock is released, so a waiting ServeEventsUntil can take the lock at once.
  posted_.notify_one();
}

void FakeView::ServeEventsUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // The 20 ms limit makes `done()` get re-checked regularly even when nothing is posted.
      if (!posted_.wait_for(guard, std::chrono::milliseconds(20),
                            [this] { return !queue_.empty(); })) {
        continue;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so the work may itself Post more without deadlocking.
    work();
  }
}

// Drains the queue, including work that the drained work posts, and returns without waiting once
// it is empty.
void FakeView::ServePending() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (queue_.empty()) {
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void FakeView::ServeUntilFinished() {
  // The count is taken first, so only a run that ends after this call stops the loop.
  const size_t before = finished.size();
  ServeEventsUntil([&] { return finished.size() > before; });
}

std::optional<int> FakeView::ReadStoredInt(const std::string& key) const {
  const auto found = storedInts.find(key);
  return found != storedInts.end() ? std::optional<int>(found->second) : std::nullopt;
}

std::optional<std::string> FakeView::ReadStoredText(const std::string& key) const {
  const auto found = storedTexts.find(key);
  return found != storedTexts.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

}  // namespace vesk::test
