#include "ui/main_window/comm_port_combo.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace vesk {

CommPortCombo::CommPortCombo(QWidget* parent) : QComboBox(parent) {}

void CommPortCombo::showPopup() {
  emit aboutToDropDown();
  // The open list claims its keys before any shortcut of the window is looked for.
  view()->installEventFilter(this);
  QComboBox::showPopup();
}

bool CommPortCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::ShortcutOverride) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        // Accepted: no shortcut takes it. Passed on: the list itself acts on it.
        event->accept();
        return false;
      default:
        break;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace vesk
