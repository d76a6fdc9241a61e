/*
 * Builds and runs the program's modal dialogs, each blocking in exec until the user closes it. The
 * three QMessageBox helpers share Prepare, which sets plain text, widens the text label to the
 * longest line, sets the title and keeps the box on top and application-modal; each then adds its
 * own icon and buttons. The choice list is a QDialog assembled here from a label, a list and
 * OK/Cancel buttons, all parented to the dialog so they go with it.
 */
#include "ui/main_window/message_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk {

namespace {

QMessageBox::Icon IconOf(MessageStyle style) {
  switch (style) {
    case MessageStyle::kWarning:
      return QMessageBox::Warning;
    case MessageStyle::kError:
      return QMessageBox::Critical;
    case MessageStyle::kInformation:
      return QMessageBox::Information;
    case MessageStyle::kConfirmation:
      return QMessageBox::Question;
    case MessageStyle::kCustom:
      break;
  }
  // kCustom, or any value the switch does not name, shows no icon.
  return QMessageBox::NoIcon;
}

// Our texts carry their own line breaks. The box would wrap them again at its narrow default
// width, leaving half-empty lines; it is made as wide as the longest line (within the screen).
void FitToLongestLine(QMessageBox& box, const QString& text) {
  // The label is found by the object name QMessageBox gives it; without it the box keeps its own
  // width.
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  if (label == nullptr) {
    return;
  }
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : text.split('\n')) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  const QScreen* screen = box.screen();
  const int limit = screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : 800;
  // Example: a 500-pixel longest line on a screen 1920 pixels wide gives a limit of 1440 and a
  // minimum width of 508, the widest line plus 8.
  label->setMinimumWidth(std::min(widest + 8, limit));
}

void Prepare(QMessageBox& box, const QString& text, const QString& caption) {
  // Plain text, so a '<' in a message is shown as written rather than read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  FitToLongestLine(box, text);
  box.setWindowTitle(caption);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

void ShowTellUserBox(QWidget* owner, const QString& text, const QString& caption,
                     MessageStyle style) {
  QMessageBox box(owner);
  Prepare(box, text, caption);
  box.setIcon(IconOf(style));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  // Desktop toolkits offer one system bell; the style decides the box's icon.
  QApplication::beep();
  box.exec();
}

bool ShowOkCancelQuestion(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(owner);
  Prepare(box, text, caption);
  box.setIcon(QMessageBox::Warning);
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  // Escape is tied to Cancel, so only Cancel gives false; any other result counts as OK.
  return box.exec() != QMessageBox::Cancel;
}

int ShowChoiceList(QWidget* owner, const QString& text, const QString& caption,
                   const QStringList& choices) {
  QDialog dialog(owner);
  dialog.setObjectName("choiceList");
  dialog.setWindowTitle(caption);
  dialog.setModal(true);
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(text, &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* list = new QListWidget(&dialog);
  list->addItems(choices);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // OK needs a pick: a device must never get settings nobody chose for it.
  buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [buttons](int row) {
    // A row of -1, when no row is current, disables OK again.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0);
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  QApplication::beep();
  if (dialog.exec() != QDialog::Accepted) {
    return -1;
  }
  // Accept is only reachable with OK enabled, so the row returned here is 0 or more.
  return list->currentRow();
}

void ShowDontQuitBox(QWidget* owner, const QString& text) {
  QMessageBox box(owner);
  Prepare(box, text, "Don't Quit Now!");
  box.setIcon(QMessageBox::Warning);
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace vesk
