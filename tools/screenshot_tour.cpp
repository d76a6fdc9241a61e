// Takes the README's pictures of the desktop program: run by scripts/screenshots on a real X
// server (Xvfb with a window manager) against a simulated reader and sensor.
//
//   veskbsl-screenshot-tour OUTDIR
//
// The ports come from VESKBSL_EXTRA_PORTS: the first is the simulator, the second a port with
// nothing behind it (for the failure message). Pictures: idle, mid-update, success, failure,
// help and about, each as the screen shows it (title bar included).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "ui/main_window/tfrm_main.h"
#include "ui/wiring/main_window_wiring.h"

namespace {

QString outDir;

QPixmap GrabOnScreen(QWidget* widget) {
  const QRect frame = widget->frameGeometry();
  return widget->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

void Save(QWidget* widget, const char* name) {
  const QString path = QDir(outDir).filePath(name);
  if (!GrabOnScreen(widget).save(path, "PNG")) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  } else {
    std::printf("saved %s\n", qPrintable(path));
  }
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

void Settle(int ms) {
  WaitUntil([] { return false; }, ms);
}

// Photographs each message box once it has been up a moment (picture chosen by its caption),
// then answers it with OK.
class BoxPhotographer : public QObject {
 public:
  explicit BoxPhotographer(std::map<std::string, const char*> pictures)
      : pictures_(std::move(pictures)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(50);
  }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      seenFor_ = 0;
      return;
    }
    // Let the window manager frame and paint it first: a box not yet laid out has no size yet
    // and would be saved as a single pixel.
    if (++seenFor_ < 20 || box->frameGeometry().width() <= 1) {
      return;
    }
    seenFor_ = 0;
    const auto picture = pictures_.find(box->windowTitle().toStdString());
    if (picture != pictures_.end()) {
      Save(box, picture->second);
    }
    std::printf("answered \"%s\"\n", qPrintable(box->windowTitle()));
    box->button(QMessageBox::Ok)->click();
  }

  QTimer timer_;
  std::map<std::string, const char*> pictures_;
  int seenFor_ = 0;
};

int RunUpdate(vesk::TfrmMain& window, int pictureAtProgress, const char* picture) {
  int result = 1;
  bool finished = false;
  auto connection = QObject::connect(&window, &vesk::TfrmMain::updateFinished, [&](int r) {
    result = r;
    finished = true;
  });
  window.btnStart->click();
  if (picture != nullptr) {
    if (WaitUntil([&] { return finished || window.statusBar->value() >= pictureAtProgress; },
                  600000) &&
        !finished) {
      Save(&window, picture);
    }
  }
  WaitUntil([&] { return finished; }, 600000);
  QObject::disconnect(connection);
  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName("VeskBSL");
  if (argc < 2) {
    std::fprintf(stderr, "usage: veskbsl-screenshot-tour OUTDIR\n");
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  const QStringList ports = qEnvironmentVariable("VESKBSL_EXTRA_PORTS").split(':');
  {
    QSettings settings("Norquil Devices, Inc", "VeskBSL");
    settings.setValue("CommPort", ports.value(0));
  }

  BoxPhotographer photographer({{"Help", "help.png"},
                                {"About OMB-3 Rain Gauge Firmware Updater", "about.png"},
                                {"Connection Error", "failure.png"}});
  vesk::TfrmMain window(vesk::MakeMainWindowOptions({}));
  window.move(40, 40);
  window.show();
  Settle(1500);
  Save(&window, "idle.png");

  const int result = RunUpdate(window, 45, "mid-update.png");
  std::printf("update ended with %d\n", result);
  Settle(800);
  Save(&window, "success.png");

  window.Help2->trigger();
  window.About1->trigger();

  // The second port has nothing behind it.
  const int gone = window.cbCommPort->findText(ports.value(1), Qt::MatchStartsWith);
  if (gone >= 0) {
    window.cbCommPort->setCurrentIndex(gone);
    window.cbCommPortChange(gone);
    RunUpdate(window, 101, nullptr);
  }
  Settle(300);
  window.close();
  return result >= 0 ? 0 : 1;
}
