// A main window wired to fakes, and a stand-in for the user who answers its message boxes.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/comm_port_enum.h"
#include "ui/main_window/tfrm_main.h"
#include "window/main_window_options.h"

namespace vesk::test {

// One message box as the user saw it.
struct SeenBox {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool hadCancel = false;
};

// Watches for modal message boxes and answers them: OK unless told otherwise. An answer may wait
// for a condition first (the box then stays open until it holds).
class BoxAnswerer : public QObject {
 public:
  struct Answer {
    QMessageBox::StandardButton button = QMessageBox::Ok;
    std::function<bool()> waitFor;  // answered once this returns true
    // For a list to pick from: the line holding this text is picked (none: Cancel).
    std::string pick = {};
  };

  BoxAnswerer();
  void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<SeenBox>& seen() const { return seen_; }
  // The boxes with this caption.
  std::vector<SeenBox> WithCaption(const std::string& caption) const;

 private:
  void Poll();
  // Answers the list of ShowChoiceList; false when there is none on screen.
  bool PollChoiceList();

  QTimer timer_;
  std::deque<Answer> answers_;
  std::vector<SeenBox> seen_;
  QMessageBox* current_ = nullptr;
};

// Stored values to start with (absent when empty).
struct StoredValues {
  std::optional<int> findAllComms = std::nullopt;
  std::optional<int> verboseLog = std::nullopt;
  std::optional<std::string> commPort = std::nullopt;
};
void ResetStoredValues(const StoredValues& values = {});
QVariant StoredValue(const char* key);

CommPortEntry Port(const std::string& name, const std::string& description);

// The fakes a window is built with; tests change them before Show().
struct WindowFakes {
  std::vector<CommPortEntry> ports{Port("ttyS0", "ttyS0 Communications Port"),
                                   Port("ttyUSB0", "ttyUSB0 Norquil YBK [A1B2]")};
  std::vector<bool> findAllSeen;
  std::vector<VersionCheckRequest> versionChecks;
  std::vector<FeedbackRequest> feedbacks;
  bool permissionDenied = false;
};

MainWindowOptions FakeOptions(WindowFakes& fakes, std::vector<std::string> arguments = {});

// Reads the window's log file.
std::string LogText(const TfrmMain& window);

}  // namespace vesk::test
