#include "ui/web/web_message_box.h"

#include <QApplication>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vesk {

QMessageBox::Icon WebMessageIcon(WebDialogType type) {
  switch (type) {
    case WebDialogType::kError:
      return QMessageBox::Critical;
    case WebDialogType::kInformation:
      return QMessageBox::Information;
    case WebDialogType::kConfirmation:
      return QMessageBox::Question;
    case WebDialogType::kWarning:
      break;
  }
  return QMessageBox::Warning;
}

uint32_t WebMessageSound(WebDialogType type) {
  switch (type) {
    case WebDialogType::kError:
      return 0x10;
    case WebDialogType::kInformation:
      return 0x40;
    case WebDialogType::kConfirmation:
      return 0x20;
    case WebDialogType::kWarning:
      break;
  }
  return 0x30;
}

bool ShowWebMessage(QWidget* owner, const WebMessage& message) {
  QMessageBox box(owner);
  // Our texts carry their own line breaks and may quote what a server sent: never rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(message.text));
  box.setWindowTitle(QString::fromStdString(message.caption));
  box.setIcon(WebMessageIcon(message.type));
  if (message.yesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
#ifdef _WIN32
  MessageBeep(WebMessageSound(message.type));
#else
  // Other desktops offer one system bell; the style shows in the icon.
  QApplication::beep();
#endif
  return box.exec() == QMessageBox::Yes;
}

}  // namespace vesk
