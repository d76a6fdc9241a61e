// The port list: a drop-down list that tells its owner just before it opens, so that the list can
// be rebuilt from the ports present at that moment (a USB adapter plugged in a second ago). While
// it is open, Return, Enter and Escape are its own: the window's shortcuts for them (Start,
// Close) do not see them.
#pragma once

#include <QComboBox>

namespace vesk {

class CommPortCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit CommPortCombo(QWidget* parent = nullptr);
  void showPopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void aboutToDropDown();
};

}  // namespace vesk
