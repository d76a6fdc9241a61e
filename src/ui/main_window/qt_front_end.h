// QtUpdateFrontEnd: how an update running on a worker thread reaches the main window.
//
// Status, progress, the connect label and sounds are posted to the window's thread and the
// worker carries on. Messages and questions are modal: the worker waits until the box it asked
// for has been closed on the window's thread, while the window itself stays live (its menus,
// Help and About keep working and keep the update's own posts flowing).
#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "update/front_end.h"

class QWidget;

namespace vesk {

class QtUpdateFrontEnd : public QObject, public UpdateFrontEnd {
  Q_OBJECT

 public:
  // `owner` parents the boxes; the front end must live on owner's thread.
  explicit QtUpdateFrontEnd(QWidget* owner, VeskLog* log = nullptr);

  void ShowStatus(const std::string& text) override;
  void HideStatus() override;
  void SetConnectLabel(const std::string& text) override;
  void Beep(MessageStyle style) override;
  bool KeepGoing() const override { return keepGoing_.load(); }

  // Set when a run starts; cleared by the close path so the boot-loader host stops.
  void SetKeepGoing(bool keepGoing) { keepGoing_.store(keepGoing); }
  // Once set (the window is going away), boxes are no longer shown: messages return at once and
  // questions answer Cancel, so a waiting worker can finish.
  void Abandon() { abandoned_.store(true); }

 signals:
  void statusShown(const QString& text);
  void statusHidden();
  void connectLabelSet(const QString& text);
  void progressDrawn(int position);

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override;
  void DrawProgress(int position) override;

 private:
  // Runs `work` on the owner's thread and waits for it (at once when already there).
  template <typename Work>
  void OnWindowThread(Work work);

  QWidget* owner_;
  std::atomic<bool> keepGoing_{true};
  std::atomic<bool> abandoned_{false};
};

}  // namespace vesk
