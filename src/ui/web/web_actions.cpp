/*
 * Finds or makes the main window's one TfrmWeb child and forwards the version check and feedback
 * launch to it. The forwarding adds the check's title and fills in a missing install folder.
 */
#include "ui/web/web_actions.h"

#include <QCoreApplication>

namespace vesk {

TfrmWeb& WebWindowOf(QWidget* mainWindow) {
  if (auto* existing = mainWindow->findChild<TfrmWeb*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *existing;
  }
  // Parented to the main window, so the findChild call above returns this same window from then
  // on.
  return *new TfrmWeb(mainWindow);
}

void CheckForNewerVersion(TfrmWeb& web, bool userInitiated, uint32_t updaterFirmwareVersion,
                          const std::string& versionFinderPath, const std::string& productName) {
  web.FindNewerVersion(updaterFirmwareVersion, versionFinderPath, !userInitiated,
                       productName + " Firmware Updater");
}

void SendFeedbacktoNorquil(TfrmWeb& web, VeskLog* log, const FeedbackLaunch& launch) {
  FeedbackLaunch resolved = launch;
  if (resolved.installFolder.empty()) {
    // An empty folder becomes the directory of the running executable.
    resolved.installFolder = QCoreApplication::applicationDirPath().toStdString();
  }
  web.Launch(log, resolved);
}

}  // namespace vesk
