// The GUI tests need one QApplication, and a settings and data folder of their own so that they
// never read or write the user's.
#include <gtest/gtest.h>
#include <QApplication>
#include <QSettings>
#include <cstdlib>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
  vesk::test::TempDir home;
  setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
  // Listing the tests happens without a display too.
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication application(argc, argv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(home.File("config")));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
