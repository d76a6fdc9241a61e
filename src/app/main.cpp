// veskbsl: the desktop firmware updater.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/main_window/tfrm_main.h"
#include "ui/wiring/main_window_wiring.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName("VeskBSL");
  QCoreApplication::setOrganizationName("Norquil Devices, Inc");
  QGuiApplication::setDesktopFileName("veskbsl");
  QApplication::setWindowIcon(QIcon(":/veskbsl/veskbsl-256.png"));

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  vesk::TfrmMain frmMain(vesk::MakeMainWindowOptions(std::move(arguments)));
  frmMain.show();

  // For the install check and the screenshots: save the window as a picture once it is up,
  // then end the program.
  if (const char* picture = std::getenv("VESKBSL_SNAPSHOT"); picture != nullptr && *picture) {
    const QString path = QString::fromLocal8Bit(picture);
    QTimer::singleShot(300, &frmMain, [&frmMain, path] {
      const bool saved = frmMain.grab().save(path, "PNG");
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return application.exec();
}
