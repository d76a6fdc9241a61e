/*
 * Implements the model's lifetime, its status line and busy cursor, and the paths by which the
 * window may close. The front end made in the constructor reports the run's status through
 * SetRunStatus. The status line shows that status unless a web wait has set its own. Quitting goes
 * through MayQuit, which refuses while a run is busy. Once Exit or the Close button has decided,
 * closeConfirmed_ lets CloseRequested skip asking again.
 */
#include "window/main_window_model.h"

#include "bsl/bsl_host.h"
#include "log/vesk_log.h"
#include "serial/serial_backend.h"
#include "window/user_texts.h"
#include "window/window_front_end.h"

namespace vesk {

// The return after the switch serves any timer value the switch does not list.
int TimerDelayMs(WindowTimer timer) {
  switch (timer) {
    case WindowTimer::kStart:
    case WindowTimer::kConstructorErrors:
      return 100;
    case WindowTimer::kEraseWarning:
    case WindowTimer::kWebCheck:
      return 500;
  }
  return 100;
}

MainWindowModel::MainWindowModel(MainWindowOptions options, MainWindowView& view)
    : options_(std::move(options)), view_(view) {
  // The front end's status reports go to SetRunStatus, which redraws the status line.
  frontEnd_ = std::make_unique<WindowFrontEnd>(
      view_, [this](const std::optional<std::string>& status) { SetRunStatus(status); });
}

MainWindowModel::~MainWindowModel() {
  // The program is ending: stop a run that is still going and let it finish without boxes.
  frontEnd_->Abandon();
  frontEnd_->SetKeepGoing(false);
  // The run is abandoned and told to stop before JoinWorker waits for its thread.
  JoinWorker();
}

UpdateFrontEnd& MainWindowModel::frontEnd() {
  return *frontEnd_;
}

void MainWindowModel::TellUser(const std::string& text, const std::string& caption,
                               MessageStyle style) {
  frontEnd_->TellUser(text, caption, style);
}

void MainWindowModel::SetRunStatus(const std::optional<std::string>& status) {
  runStatus_ = status;
  ShowStatusLine();
}

void MainWindowModel::ShowStatusLine() {
  // A web wait's status hides the run's; with neither, the status line is hidden and its text left
  // unchanged.
  const std::optional<std::string>& shown = webStatus_ ? webStatus_ : runStatus_;
  if (shown) {
    view_.SetText(WindowText::kStatus, *shown);
  }
  view_.SetVisible({WindowItem::kStatusLine}, shown.has_value());
}

void MainWindowModel::ShowBusyCursor() {
  view_.SetBusyCursor(state_.busy || webStatus_.has_value());
}

bool MainWindowModel::MayQuit() {
  if (state_.busy) {
    view_.ShowDontQuit(DontQuitText(caption_, state_.productName));
    return false;
  }
  // Even when idle, quitting tells the front end to stop going on.
  frontEnd_->SetKeepGoing(false);
  return true;
}

void MainWindowModel::ConfirmQuit() {
  if (MayQuit()) {
    closeConfirmed_ = true;
    view_.CloseWindow();
  }
}

bool MainWindowModel::CloseRequested() {
  // Once closeConfirmed_ is set, MayQuit is not asked again; the stored settings are written on
  // every close that goes ahead.
  if (!closeConfirmed_ && !MayQuit()) {
    return false;
  }
  closeConfirmed_ = true;
  // FormClose: the choices that outlive the program.
  view_.StoreInt(kStoredFindAllComms, state_.findAllCommPorts ? 1 : 0);
  view_.StoreInt(kStoredVerboseLog, state_.verboseLog ? 1 : 0);
  view_.StoreText(kStoredCommPort, state_.commPortName);
  return true;
}

void MainWindowModel::btnCloseClick() {
  // Closes without asking MayQuit; closeConfirmed_ makes CloseRequested accept the close.
  closeConfirmed_ = true;
  view_.CloseWindow();
}

void MainWindowModel::Exit1Click() {
  ConfirmQuit();
}

}  // namespace vesk
