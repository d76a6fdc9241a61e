// The port list of the main window: filled at start-up and each time it drops down.
#include <QComboBox>
#include <QPushButton>

#include "ui/main_window/tfrm_main.h"

namespace vesk {

namespace {

constexpr char kNoPorts[] = "No Comm Ports Found";

}  // namespace

void TfrmMain::FillPortList(bool atStartup) {
  cbCommPort->clear();
  std::vector<CommPortEntry> entries;
  int32_t result = -1;
  if (options_.listPorts) {
    result = options_.listPorts(log_.get(), entries, kPortListCapacity, state_.findAllCommPorts);
  }
  if (result < 1 || entries.empty()) {
    entries.clear();
  }
  if (entries.size() > kPortListCapacity) {
    entries.resize(kPortListCapacity);
  }
  state_.portList = entries;
  for (const CommPortEntry& entry : entries) {
    cbCommPort->addItem(QString::fromStdString(entry.description));
  }

  if (atStartup) {
    // The stored port when it is still there; otherwise the first one, silently.
    state_.selectedPortIndex = 0;
    if (state_.storedPortExists) {
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == state_.commPortName) {
          state_.selectedPortIndex = static_cast<int32_t>(i);
          break;
        }
      }
    }
    if (!entries.empty()) {
      cbCommPort->setCurrentIndex(state_.selectedPortIndex);
      state_.commPortName = entries[static_cast<size_t>(state_.selectedPortIndex)].name;
    } else {
      cbCommPort->addItem(kNoPorts);
      state_.commPortName.clear();
      btnStart->setEnabled(false);
    }
    return;
  }

  // A refresh shows the chosen port where it now stands, so that the list never shows one port
  // while Start would open another. A chosen port that is gone leaves the index as it was; the
  // chosen port itself changes only when the user picks one.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!state_.commPortName.empty() && entries[i].name == state_.commPortName) {
      state_.selectedPortIndex = static_cast<int32_t>(i);
      break;
    }
  }
  if (cbCommPort->count() > state_.selectedPortIndex) {
    cbCommPort->setCurrentIndex(state_.selectedPortIndex);
  } else if (cbCommPort->count() > 0) {
    cbCommPort->setCurrentIndex(0);
  }
  if (cbCommPort->count() == 0) {
    cbCommPort->addItem(kNoPorts);
  }
}

void TfrmMain::cbCommPortDropDown() {
  FillPortList(false);
}

void TfrmMain::cbCommPortChange(int index) {
  if (index < 0) {
    return;
  }
  state_.selectedPortIndex = index;
  // "No Comm Ports Found" is not a port: it chooses none.
  const auto chosen = static_cast<size_t>(index);
  state_.commPortName = chosen < state_.portList.size() ? state_.portList[chosen].name : "";
  if (!state_.commPortName.empty()) {
    btnStart->setEnabled(true);
  }
}

std::string TfrmMain::PortDescription() const {
  const auto index = static_cast<size_t>(state_.selectedPortIndex);
  return index < state_.portList.size() ? state_.portList[index].description : std::string();
}

}  // namespace vesk
