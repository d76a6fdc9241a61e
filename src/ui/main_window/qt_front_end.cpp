/*
 * Carries UpdateFrontEnd calls from a worker thread to the window's thread. Status, label and
 * progress go out as signals and Beep is posted, so the worker never waits for them; messages,
 * questions and list choices run through OnWindowThread, which blocks the worker until the box has
 * closed. abandoned_ is read inside that work on the window's thread, so a box is not opened once
 * Abandon has been called.
 */
#include "ui/main_window/qt_front_end.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "ui/main_window/message_boxes.h"

namespace vesk {

QtUpdateFrontEnd::QtUpdateFrontEnd(QWidget* owner, VeskLog* log)
    : QObject(nullptr), UpdateFrontEnd(log), owner_(owner) {}

template <typename Work>
void QtUpdateFrontEnd::OnWindowThread(Work work) {
  // On its own thread a blocking queued call would wait on itself, so the work runs directly.
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // Blocks until the work has run, which is why the callers' lambdas may capture locals by
  // reference.
  QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void QtUpdateFrontEnd::ShowStatus(const std::string& text) {
  emit statusShown(QString::fromStdString(text));
}

void QtUpdateFrontEnd::HideStatus() {
  emit statusHidden();
}

void QtUpdateFrontEnd::SetConnectLabel(const std::string& text) {
  emit connectLabelSet(QString::fromStdString(text));
}

void QtUpdateFrontEnd::Beep(MessageStyle) {
  QMetaObject::invokeMethod(
      this, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void QtUpdateFrontEnd::DrawProgress(int position) {
  emit progressDrawn(position);
}

void QtUpdateFrontEnd::ShowMessage(const std::string& text, const std::string& caption,
                                   MessageStyle style) {
  OnWindowThread([&] {
    if (!abandoned_.load()) {
      ShowTellUserBox(owner_, QString::fromStdString(text), QString::fromStdString(caption), style);
    }
  });
}

bool QtUpdateFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  // Stays false when abandoned, so an abandoned question answers Cancel.
  bool ok = false;
  OnWindowThread([&] {
    if (!abandoned_.load()) {
      ok = ShowOkCancelQuestion(owner_, QString::fromStdString(text),
                                QString::fromStdString(caption));
    }
  });
  return ok;
}

int QtUpdateFrontEnd::ChooseFromList(const std::string& text, const std::string& caption,
                                     const std::vector<std::string>& choices) {
  int chosen = -1;
  OnWindowThread([&] {
    if (!abandoned_.load()) {
      QStringList lines;
      for (const std::string& choice : choices) {
        lines << QString::fromStdString(choice);
      }
      chosen = ShowChoiceList(owner_, QString::fromStdString(text), QString::fromStdString(caption),
                              lines);
    }
  });
  return chosen;
}

}  // namespace vesk
