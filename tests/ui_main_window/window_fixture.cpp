/*
 * Provides the test doubles for the main window. A timer-driven answerer records and closes modal
 * message boxes and choice lists. Helpers reset and read the stored settings. Main-window options
 * send port listing, version checks, feedback and permission queries into a WindowFakes the test
 * owns. BoxAnswerer polls every 10 ms: each poll tries a choice-list dialog first, then a message
 * box, and uses up one queued Answer for each box it closes, or a default Answer when the queue is
 * empty. The option lambdas capture the WindowFakes by reference, so it must outlive any window
 * built from them.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include "support/temp_dir.h"

namespace vesk::test {

// Polling starts in the constructor, so a box opened by a test's call is handled while that call's
// modal event loop runs.
BoxAnswerer::BoxAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
  timer_.start(10);
}

std::vector<SeenBox> BoxAnswerer::WithCaption(const std::string& caption) const {
  std::vector<SeenBox> found;
  for (const SeenBox& box : seen_) {
    if (box.caption == caption) {
      found.push_back(box);
    }
  }
  return found;
}

// A choice list is recognised only by the object name "choiceList". It is recorded with the dialog
// title as caption, the label text followed by each item on its own line as text, and hadCancel
// set to true.
bool BoxAnswerer::PollChoiceList() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || dialog->objectName() != "choiceList" || !dialog->isVisible()) {
    return false;
  }
  auto* label = dialog->findChild<QLabel*>();
  std::string lines;
  auto* list = dialog->findChild<QListWidget*>();
  for (int row = 0; row < list->count(); ++row) {
    lines += "\n" + list->item(row)->text().toStdString();
  }
  seen_.push_back({dialog->windowTitle().toStdString(),
                   (label != nullptr ? label->text().toStdString() : std::string()) + lines,
                   QMessageBox::NoIcon, true});
  // The next queued answer is taken only when one exists. An empty queue gives a default Answer
  // whose empty pick ends in a reject. Unlike Poll, waitFor is not consulted here.
  const Answer answer = answers_.empty() ? Answer{} : answers_.front();
  if (!answers_.empty()) {
    answers_.pop_front();
  }
  // The first row whose text contains pick as a substring is selected and OK is pressed. For
  // example, pick "USB0" selects the "ttyUSB0 ..." row of the default fakes.
  for (int row = 0; row < list->count(); ++row) {
    if (!answer.pick.empty() &&
        list->item(row)->text().toStdString().find(answer.pick) != std::string::npos) {
      list->setCurrentRow(row);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return true;
    }
  }
  // An empty pick or no matching row rejects the list, which is the Cancel path.
  dialog->reject();
  return true;
}

void BoxAnswerer::Poll() {
  if (PollChoiceList()) {
    return;
  }
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) {
    return;
  }
  // current_ remembers the box already recorded, so a box kept open by waitFor across many polls
  // is added to seen_ only once.
  if (box != current_) {
    current_ = box;
    seen_.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                     box->button(QMessageBox::Cancel) != nullptr});
  }
  Answer answer = answers_.empty() ? Answer{} : answers_.front();
  // While waitFor returns false, the answer stays at the head of the queue and the box stays open.
  // The next tick asks again.
  if (answer.waitFor && !answer.waitFor()) {
    return;
  }
  if (!answers_.empty()) {
    answers_.pop_front();
  }
  // Cleared before answering, so the next box is recorded even if it is created at the same
  // address.
  current_ = nullptr;
  // A button the box does not show is answered through done() with the button value as the result
  // code. For example, Yes on an OK-only box still closes it, with Yes as the result.
  if (QAbstractButton* button = box->button(answer.button)) {
    button->click();
  } else {
    box->done(answer.button);
  }
}

// Every key in the store is cleared before only the given values are written, so absent fields
// stay absent. sync() puts them on disk before the window reads them.
void ResetStoredValues(const StoredValues& values) {
  QSettings settings("Norquil Devices, Inc", "VeskBSL");
  settings.clear();
  if (values.findAllComms) {
    settings.setValue("FindAllComms", *values.findAllComms);
  }
  if (values.verboseLog) {
    settings.setValue("VerboseLog", *values.verboseLog);
  }
  if (values.commPort) {
    settings.setValue("CommPort", QString::fromStdString(*values.commPort));
  }
  settings.sync();
}

QVariant StoredValue(const char* key) {
  QSettings settings("Norquil Devices, Inc", "VeskBSL");
  return settings.value(key);
}

CommPortEntry Port(const std::string& name, const std::string& description) {
  return CommPortEntry{name, description, 0};
}

MainWindowOptions FakeOptions(WindowFakes& fakes, std::vector<std::string> arguments) {
  MainWindowOptions options;
  options.arguments = std::move(arguments);
  // Each findAll flag is recorded, then fakes.ports is copied and cut to capacity, and the count
  // is returned. For example, the two default ports with capacity 1 yield one entry and 1.
  options.listPorts = [&fakes](VeskLog*, std::vector<CommPortEntry>& entries, size_t capacity,
                               bool findAll) {
    fakes.findAllSeen.push_back(findAll);
    entries = fakes.ports;
    if (entries.size() > capacity) {
      entries.resize(capacity);
    }
    return static_cast<int32_t>(entries.size());
  };
  options.checkVersion = [&fakes](const VersionCheckRequest& request) {
    fakes.versionChecks.push_back(request);
  };
  options.sendFeedback = [&fakes](const FeedbackRequest& request) {
    fakes.feedbacks.push_back(request);
  };
  // The same permission-denied answer is given for every port name.
  options.portPermissionDenied = [&fakes](const std::string&) { return fakes.permissionDenied; };
  return options;
}

std::string LogText(const TfrmMain& window) {
  return ReadFile(window.state().errorLogPath);
}

}  // namespace vesk::test
