// The port list: a drop-down list that tells its owner just before it opens, so that the list can
// be rebuilt from the ports present at that moment (a USB adapter plugged in a second ago).
#pragma once

#include <QComboBox>

namespace vesk {

class CommPortCombo : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 signals:
  void aboutToDropDown();
};

}  // namespace vesk
