// TfrmMain as the model's view: texts, states, boxes, dialogs, timers and the stored settings.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "ui/main_window/message_boxes.h"
#include "ui/main_window/tfrm_main.h"

namespace vesk {

namespace {

// These two names pick the settings store that ReadStoredInt, ReadStoredText, StoreInt and
// StoreText all open, so a value stored by one is read back by the others.
constexpr char kSettingsOrganization[] = "Norquil Devices, Inc";
constexpr char kSettingsApplication[] = "VeskBSL";

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Runs the dialog modally and gives the first selected path; a cancelled dialog, or one accepted
// with nothing selected, gives nullopt.
std::optional<std::string> PickedFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// Maps each WindowTimer to its QTimer; a value outside the four cases falls through to timerStart,
// so StartTimer never calls start on a null pointer.
QTimer* TfrmMain::TimerOf(WindowTimer timer) const {
  switch (timer) {
    case WindowTimer::kStart:
      return timerStart;
    case WindowTimer::kEraseWarning:
      return timerEraseWarn;
    case WindowTimer::kConstructorErrors:
      return timerConstructorErrors;
    case WindowTimer::kWebCheck:
      return tWebCheck;
  }
  return timerStart;
}

// The widgets an item stands for: kNewSerialNumber covers two, newSNstr and newSN, and an item
// with no widget gives an empty list, so SetEnabled and SetVisible then reach only its action.
std::vector<QWidget*> TfrmMain::WidgetsOf(WindowItem item) const {
  switch (item) {
    case WindowItem::kStart:
      return {btnStart};
    case WindowItem::kClose:
      return {btnClose};
    case WindowItem::kPortList:
      return {cbCommPort};
    case WindowItem::kStatusLine:
      return {statusText};
    case WindowItem::kNewSerialNumber:
      return {newSNstr, newSN};
    default:
      return {};
  }
}

// kSensorType is looked up by item.index in sensorTypeActions, and an index past the end gives
// null; every other item comes from actions_, null when it has no entry.
QAction* TfrmMain::ActionOf(ItemRef item) const {
  if (item.item == WindowItem::kSensorType) {
    return item.index < sensorTypeActions.size() ? sensorTypeActions[item.index] : nullptr;
  }
  const auto found = actions_.find(item.item);
  return found != actions_.end() ? found->second : nullptr;
}

void TfrmMain::SetText(WindowText which, const std::string& text) {
  switch (which) {
    case WindowText::kCaption:
      setWindowTitle(Q(text));
      break;
    case WindowText::kApplicationName:
      QCoreApplication::setApplicationName(Q(text));
      break;
    case WindowText::kAboutItem:
      About1->setText(Q(text));
      break;
    case WindowText::kUserText1:
      userText1->setText(Q(text));
      break;
    case WindowText::kUserText2:
      userText2->setText(Q(text));
      break;
    case WindowText::kCommLabel:
      commLabel->setText(Q(text));
      break;
    case WindowText::kConnectLabel:
      lblConnect->setText(Q(text));
      break;
    case WindowText::kStatus:
      statusText->setText(Q(text));
      break;
    case WindowText::kNewSerialNumber:
      newSNstr->setText(Q(text));
      break;
  }
}

// An item may have widgets, an action, both or neither; each one found is changed, and an item
// with neither is left alone without error.
void TfrmMain::SetEnabled(ItemRef item, bool enabled) {
  for (QWidget* widget : WidgetsOf(item.item)) {
    widget->setEnabled(enabled);
  }
  if (QAction* action = ActionOf(item)) {
    action->setEnabled(enabled);
  }
}

void TfrmMain::SetVisible(ItemRef item, bool visible) {
  for (QWidget* widget : WidgetsOf(item.item)) {
    widget->setVisible(visible);
  }
  if (QAction* action = ActionOf(item)) {
    action->setVisible(visible);
  }
}

// Only actions carry a check mark, so an item with no action is ignored.
void TfrmMain::SetChecked(ItemRef item, bool checked) {
  if (QAction* action = ActionOf(item)) {
    action->setChecked(checked);
  }
}

// At most one of the two buttons is the default; passing any item other than kStart or kClose
// clears both.
void TfrmMain::SetDefaultButton(WindowItem button) {
  btnStart->setDefault(button == WindowItem::kStart);
  btnClose->setDefault(button == WindowItem::kClose);
}

// Focus goes to the first widget of the item only, since the loop returns after one pass; an item
// with no widget changes nothing.
void TfrmMain::Focus(WindowItem item) {
  for (QWidget* widget : WidgetsOf(item)) {
    widget->setFocus();
    return;
  }
}

// The list is emptied before it is refilled, so the lines replace the old ones; a current of -1
// leaves no entry selected.
void TfrmMain::SetPortList(const std::vector<std::string>& lines, int current) {
  cbCommPort->clear();
  for (const std::string& line : lines) {
    cbCommPort->addItem(Q(line));
  }
  cbCommPort->setCurrentIndex(current);
}

void TfrmMain::SetProgress(int position) {
  statusBar->setValue(position);
}

// The cursor is set on this window only, not as an application-wide override.
void TfrmMain::SetBusyCursor(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void TfrmMain::StartTimer(WindowTimer timer) {
  TimerOf(timer)->start();
}

std::string TfrmMain::SerialNumberText() const {
  return newSNstr->text().toStdString();
}

void TfrmMain::ShowMessage(const std::string& text, const std::string& caption,
                           MessageStyle style) {
  ShowTellUserBox(this, Q(text), Q(caption), style);
}

bool TfrmMain::AskOkCancel(const std::string& text, const std::string& caption) {
  return ShowOkCancelQuestion(this, Q(text), Q(caption));
}

int TfrmMain::ChooseFromList(const std::string& text, const std::string& caption,
                             const std::vector<std::string>& choices) {
  QStringList lines;
  for (const std::string& choice : choices) {
    lines << Q(choice);
  }
  return ShowChoiceList(this, Q(text), Q(caption), lines);
}

void TfrmMain::ShowDontQuit(const std::string& text) {
  ShowDontQuitBox(this, Q(text));
}

std::optional<std::string> TfrmMain::ChooseFirmwareFile() {
  QFileDialog dialog(this, "Please select a firmware file", QDir::currentPath(),
                     "Firmware File (*.txt);;Any File (*)");
  dialog.setDefaultSuffix("txt");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  return PickedFile(dialog);
}

std::optional<std::string> TfrmMain::ChooseDumpFile() {
  QFileDialog dialog(this, "Save Firmware Image");
  dialog.setDefaultSuffix("txt");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return PickedFile(dialog);
}

// The style is ignored: every kind of message sounds the same bell.
void TfrmMain::Beep(MessageStyle) {
  // Desktop toolkits offer one system bell.
  QApplication::beep();
}

void TfrmMain::CloseWindow() {
  close();
}

void TfrmMain::Post(std::function<void()> work) {
  // Tied to this window: work posted after it is gone is dropped with it.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Blocks the caller while still serving this thread's events; WaitForMoreEvents sleeps until an
// event arrives, so done must turn true through something that posts or wakes the loop, or this
// never returns.
void TfrmMain::ServeEventsUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// Re-emits the window's updateFinished signal with the same result code.
void TfrmMain::UpdateFinished(int result) {
  emit updateFinished(result);
}

// A missing key gives nullopt, which tells it apart from a stored 0; a stored value that is not a
// number converts to 0.
std::optional<int> TfrmMain::ReadStoredInt(const std::string& key) const {
  const QSettings settings(kSettingsOrganization, kSettingsApplication);
  if (!settings.contains(Q(key))) {
    return std::nullopt;
  }
  return settings.value(Q(key)).toInt();
}

// A missing key gives nullopt rather than an empty string, so callers can tell unset from stored
// empty.
std::optional<std::string> TfrmMain::ReadStoredText(const std::string& key) const {
  const QSettings settings(kSettingsOrganization, kSettingsApplication);
  if (!settings.contains(Q(key))) {
    return std::nullopt;
  }
  return settings.value(Q(key)).toString().toStdString();
}

// Each call opens its own QSettings; the value is written back when that object goes out of scope.
void TfrmMain::StoreInt(const std::string& key, int value) {
  QSettings settings(kSettingsOrganization, kSettingsApplication);
  settings.setValue(Q(key), value);
}

void TfrmMain::StoreText(const std::string& key, const std::string& value) {
  QSettings settings(kSettingsOrganization, kSettingsApplication);
  settings.setValue(Q(key), Q(value));
}

// The trailing slash lets callers append a file name directly, e.g. folder "/opt/app" gives
// "/opt/app/" and then "/opt/app/data.txt".
std::string TfrmMain::ProgramFolder() const {
  return QCoreApplication::applicationDirPath().toStdString() + "/";
}

WindowHandle TfrmMain::Handle() {
  return static_cast<QWidget*>(this);
}

}  // namespace vesk
