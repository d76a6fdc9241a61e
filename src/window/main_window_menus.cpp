/*
 * Defines the main window's three menus as constant tables. Each entry lists, in MenuEntry's
 * order, the component name, caption and shortcut, then the item the model addresses, then the
 * checkable, checked, enabled and visible states the form starts with, and last the handler.
 * Separators have a null caption. kMainWindowMenus joins the tables under their headings in
 * menu-bar order.
 */
#include "window/main_window_menus.h"

namespace vesk {

namespace {

using M = MainWindowModel;

// Open Firmware File starts visible but disabled; Dump Firmware Image starts enabled but hidden.
constexpr MenuEntry kFileMenu[] = {
    {"OpenFirmwareFile1", "&Open Firmware File...", "Ctrl+O", WindowItem::kOpenFirmwareFile, false,
     false, false, true, &M::OpenFirmwareFile1Click},
    {"UpdateFirmware1", "&Update Firmware", "Ctrl+F", WindowItem::kUpdateFirmware, false, false,
     true, true, &M::UpdateFirmware1Click},
    // Never shown: factory mode reaches it by its keys (MainWindowModel::DumpFirmwareImageKeys).
    {"DumpFirmwareImage1", "&Dump Firmware Image...", "Ctrl+Alt+D", WindowItem::kDumpFirmwareImage,
     false, false, true, false, &M::DumpFirmwareImage1Click},
    {"N1", nullptr, ""},
    {"Exit1", "&Exit", "Ctrl+Q", WindowItem::kOther, false, false, true, true, &M::Exit1Click},
};

// Verbose Error File starts checked and disabled. Don't Erase Data, Replace Serial Number, the N3
// separator and the Set1 heading all start hidden, and Set1 has no handler.
constexpr MenuEntry kSettingsMenu[] = {
    {"VerboseErrorFile1", "&Verbose Error File", "", WindowItem::kVerboseErrorFile, true, true,
     false, true, &M::VerboseErrorFile1Click},
    {"ForceFindAllCommPorts1", "Force Find All &Comm Ports", "", WindowItem::kForceFindAllCommPorts,
     true, false, true, true, &M::ForceFindAllCommPorts1Click},
    {"DontEraseData1", "&Don't Erase Data", "", WindowItem::kDontEraseData, true, false, true,
     false, &M::DontEraseData1Click},
    {"PromptforSerialNumber1", "&Replace Serial Number", "", WindowItem::kReplaceSerialNumber, true,
     false, true, false, &M::PromptforSerialNumber1Click},
    {"N3", nullptr, "", WindowItem::kSensorTypeSeparator, false, false, true, false},
    {"Set1", "Set Digital Sensor to:", "", WindowItem::kSetDigitalSensorTo, false, false, false,
     false},
};

constexpr MenuEntry kHelpMenu[] = {
    {"Help2", "&Help", "F1", WindowItem::kOther, false, false, true, true, &M::Help2Click},
    {"SendFeedbacktoNorquil1", "Send Feedback to Norquil...", "", WindowItem::kOther, false, false,
     true, true, &M::SendFeedbacktoNorquil1Click},
    {"CheckforUpdates1", "Check for Newer Firmware Version", "", WindowItem::kOther, false, false,
     true, true, &M::CheckforUpdates1Click},
    {"N2", nullptr, ""},
    // The caption names the product once the window knows it (WindowText::kAboutItem).
    {"About1", "&About...", "", WindowItem::kOther, false, false, true, true, &M::About1Click},
};

}  // namespace

// The Settings heading keeps the component name Edit1.
const std::array<MenuHeading, 3> kMainWindowMenus = {{
    {"File1", "&File", kFileMenu},
    {"Edit1", "&Settings", kSettingsMenu},
    {"Help1", "&Help", kHelpMenu},
}};

}  // namespace vesk
