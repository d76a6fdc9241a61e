/*
 * Builds the one-line description of this computer: the Windows version text on Windows, else Qt's
 * product, kernel and CPU names.
 */
#include "ui/web/computer_information.h"

#include <QString>
#include <QSysInfo>

namespace vesk {

std::string ComputerInformation() {
#ifdef _WIN32
  return ThisWindowsVersionText();
#else
  return (QSysInfo::prettyProductName() + " (Kernel " + QSysInfo::kernelType() + " " +
          QSysInfo::kernelVersion() + ", " + QSysInfo::currentCpuArchitecture() + ")")
      .toStdString();
#endif
}

}  // namespace vesk
