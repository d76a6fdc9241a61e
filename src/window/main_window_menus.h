// The main window's menus as one table both views build from: names, captions, shortcuts, the
// states the form starts with, and the model's handler of each item. The sensor-type items of
// the Settings menu follow the entry kSetDigitalSensorTo, one per kSensorTypeMenu item, each
// handled by MainWindowModel::SensorTypeClick.
#pragma once

#include <array>
#include <span>

#include "window/main_window_model.h"
#include "window/main_window_view.h"

namespace vesk {

struct MenuEntry {
  const char* component;  // the item's name on the form ("OpenFirmwareFile1")
  const char* caption;    // "&" marks the access key; null: a separator
  const char* shortcut;   // "Ctrl+O", "Ctrl+Alt+D", "F1"; empty: none
  // How the model addresses the item (kOther: never).
  WindowItem item = WindowItem::kOther;
  bool checkable = false;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  void (MainWindowModel::*handler)() = nullptr;
};

struct MenuHeading {
  const char* component;  // "File1"
  const char* caption;    // "&File"
  std::span<const MenuEntry> entries;
};

extern const std::array<MenuHeading, 3> kMainWindowMenus;

}  // namespace vesk
