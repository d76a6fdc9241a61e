/*
 * Carries an update's calls from a worker thread to the window's thread. Status, connect label,
 * beep and progress are posted without waiting, while message, question and list boxes block the
 * worker on a promise until the box closes. The thread that constructs the object counts as the
 * window's thread, and calls made on it run at once. Posted work holds a weak reference to alive_,
 * so work arriving after destruction is skipped.
 */
#include "window/window_front_end.h"

#include <future>

#include "window/main_window_view.h"

namespace vesk {

WindowFrontEnd::WindowFrontEnd(MainWindowView& view, StatusSink status)
    : view_(view), status_(std::move(status)), windowThread_(std::this_thread::get_id()) {}

void WindowFrontEnd::Post(std::function<void()> work) {
  if (std::this_thread::get_id() == windowThread_) {
    work();
    return;
  }
  view_.Post([alive = std::weak_ptr<char>(alive_), work = std::move(work)] {
    if (alive.lock()) {
      work();
    }
  });
}

void WindowFrontEnd::OnWindowThread(const std::function<void()>& work) {
  if (std::this_thread::get_id() == windowThread_) {
    if (!abandoned_.load()) {
      work();
    }
    return;
  }
  std::promise<void> done;
  // The captured references point into this frame, which stays alive while the worker waits on the
  // future below.
  view_.Post([this, &work, &done] {
    // The worker waits for this whatever happens here.
    struct Release {
      std::promise<void>& done;
      // Setting the value in a destructor releases the worker both when the work is skipped as
      // abandoned and when it throws.
      ~Release() { done.set_value(); }
    } release{done};
    if (!abandoned_.load()) {
      work();
    }
  });
  done.get_future().wait();
}

void WindowFrontEnd::ShowStatus(const std::string& text) {
  Post([this, text] { status_(text); });
}

void WindowFrontEnd::HideStatus() {
  Post([this] { status_(std::nullopt); });
}

void WindowFrontEnd::SetConnectLabel(const std::string& text) {
  Post([this, text] { view_.SetText(WindowText::kConnectLabel, text); });
}

void WindowFrontEnd::Beep(MessageStyle style) {
  Post([this, style] { view_.Beep(style); });
}

void WindowFrontEnd::DrawProgress(int position) {
  Post([this, position] { view_.SetProgress(position); });
}

void WindowFrontEnd::ShowMessage(const std::string& text, const std::string& caption,
                                 MessageStyle style) {
  OnWindowThread([&] { view_.ShowMessage(text, caption, style); });
}

bool WindowFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  bool ok = false;
  OnWindowThread([&] { ok = view_.AskOkCancel(text, caption); });
  return ok;
}

int WindowFrontEnd::ChooseFromList(const std::string& text, const std::string& caption,
                                   const std::vector<std::string>& choices) {
  int chosen = -1;
  OnWindowThread([&] { chosen = view_.ChooseFromList(text, caption, choices); });
  return chosen;
}

}  // namespace vesk
