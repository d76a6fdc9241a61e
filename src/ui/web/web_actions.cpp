#include "ui/web/web_actions.h"

#include <QCoreApplication>

#include "log/vesk_log.h"
#include "web/feedback_form.h"

namespace vesk {

TfrmWeb& WebWindowOf(QWidget* mainWindow) {
  if (auto* existing = mainWindow->findChild<TfrmWeb*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *existing;
  }
  return *new TfrmWeb(mainWindow);
}

void CheckForNewerVersion(TfrmWeb& web, bool userInitiated, uint32_t updaterFirmwareVersion,
                          const std::string& versionFinderPath, const std::string& productName) {
  web.FindNewerVersion(updaterFirmwareVersion, versionFinderPath, !userInitiated,
                       productName + " Firmware Updater");
}

void SendFeedbacktoNorquil(TfrmWeb& web, VeskLog* log, const FeedbackLaunch& launch) {
  web.SetLog(log);
  WEB_FORM_INFO_TYPE info;
  info.programName = launch.windowCaption;
  info.softwareVersion = launch.softwareVersion;
  info.defaultRecipient = kDefaultFeedbackRecipient;
  info.attachment1 = launch.errorLogPath;
  info.installFolder = launch.installFolder.empty()
                           ? QCoreApplication::applicationDirPath().toStdString()
                           : launch.installFolder;
  web.SetFormInfo(info);

  if (log != nullptr) {
    if (log->GetSize() > 0) {
      log->KeepTail(32768);
    } else {
      LogWrite(log, kLogResult, launch.windowCaption.c_str(),
               "Launching web feedback with an empty error file.");
    }
  }
  web.OpenFeedback();
}

}  // namespace vesk
