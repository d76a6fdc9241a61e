// The port list of the main window: filled at start-up and each time it drops down.
#include "window/main_window_model.h"

namespace vesk {

void MainWindowModel::ShowPortList() {
  std::vector<std::string> lines;
  for (const CommPortEntry& entry : state_.portList) {
    lines.push_back(entry.description);
  }
  if (lines.empty()) {
    lines.push_back(kNoPortsLine);
  }
  const auto shown = static_cast<size_t>(state_.selectedPortIndex);
  view_.SetPortList(lines, shown < lines.size() ? state_.selectedPortIndex : 0);
}

void MainWindowModel::FillPortList(bool atStartup) {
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

  if (atStartup) {
    // The stored port when it is still there; otherwise the first one, silently.
    state_.portList = entries;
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
      state_.commPortName = entries[static_cast<size_t>(state_.selectedPortIndex)].name;
    } else {
      state_.commPortName.clear();
      view_.SetEnabled({WindowItem::kStart}, false);
    }
    ShowPortList();
    return;
  }

  // A refresh shows the chosen port where it now stands, so that the list never shows one port
  // while Start would open another. A chosen port that is gone stays chosen, on a line of its
  // own that says so: the choice changes only when the user picks another port, and a message
  // about it names that port, not the one that took its place in the list.
  const auto chosen = static_cast<size_t>(state_.selectedPortIndex);
  std::string goneLine;
  if (chosen < state_.portList.size() && state_.portList[chosen].name == state_.commPortName) {
    goneLine = state_.portList[chosen].description;
  }
  state_.portList = entries;
  if (state_.commPortName.empty()) {
    state_.selectedPortIndex = 0;
    ShowPortList();
    return;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == state_.commPortName) {
      state_.selectedPortIndex = static_cast<int32_t>(i);
      ShowPortList();
      return;
    }
  }
  if (goneLine.empty()) {
    goneLine = state_.commPortName;
  }
  if (!goneLine.ends_with(kGonePortMark)) {
    goneLine += kGonePortMark;
  }
  state_.portList.push_back({state_.commPortName, goneLine, 0});
  state_.selectedPortIndex = static_cast<int32_t>(state_.portList.size() - 1);
  ShowPortList();
}

void MainWindowModel::cbCommPortDropDown() {
  FillPortList(false);
}

void MainWindowModel::cbCommPortChange(int index) {
  if (index < 0) {
    return;
  }
  state_.selectedPortIndex = index;
  // "No Comm Ports Found" is not a port: it chooses none.
  const auto chosen = static_cast<size_t>(index);
  state_.commPortName = chosen < state_.portList.size() ? state_.portList[chosen].name : "";
  if (!state_.commPortName.empty()) {
    view_.SetEnabled({WindowItem::kStart}, true);
  }
}

std::string MainWindowModel::PortDescription() const {
  const auto index = static_cast<size_t>(state_.selectedPortIndex);
  return index < state_.portList.size() ? state_.portList[index].description : std::string();
}

}  // namespace vesk
