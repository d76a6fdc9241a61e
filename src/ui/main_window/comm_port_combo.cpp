#include "ui/main_window/comm_port_combo.h"

namespace vesk {

void CommPortCombo::showPopup() {
  emit aboutToDropDown();
  QComboBox::showPopup();
}

}  // namespace vesk
