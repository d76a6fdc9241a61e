// A front end that remembers everything the update showed and answers questions as told.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "update/front_end.h"

namespace vesk::test {

struct ShownBox {
  std::string caption;
  std::string text;
  MessageStyle style = MessageStyle::kError;
  bool question = false;
  bool answeredOk = false;
};

class RecordingFrontEnd final : public UpdateFrontEnd {
 public:
  explicit RecordingFrontEnd(VeskLog* log = nullptr) : UpdateFrontEnd(log) {}

  // Answers by caption; a caption not listed is answered `defaultAnswer`.
  std::map<std::string, bool> answers;
  bool defaultAnswer = true;
  // Cleared to make the host stop at its next progress report.
  std::atomic<bool> keepGoing{true};
  // Called at every status text (a test may pull the cable there).
  std::function<void(const std::string&)> onStatus;
  // Called at every progress position.
  std::function<void(int)> onProgress;

  // Answers a pick from a list (the index, or -1); unset: nothing is chosen.
  std::function<int(const std::vector<std::string>&)> choose;
  // Every list offered, in order.
  std::vector<std::vector<std::string>> choiceLists;

  std::vector<ShownBox> boxes;
  std::vector<std::string> statuses;
  std::vector<int> positions;  // every position drawn, in order
  std::vector<std::string> labels;
  int beeps = 0;
  bool statusHidden = false;

  void ShowStatus(const std::string& text) override {
    statuses.push_back(text);
    statusHidden = false;
    if (onStatus) {
      onStatus(text);
    }
  }
  void HideStatus() override { statusHidden = true; }
  void SetConnectLabel(const std::string& text) override { labels.push_back(text); }
  void Beep(MessageStyle) override { ++beeps; }
  bool KeepGoing() const override { return keepGoing.load(); }

  // The boxes shown as messages (not questions).
  std::vector<ShownBox> Messages() const {
    std::vector<ShownBox> out;
    for (const ShownBox& box : boxes) {
      if (!box.question) {
        out.push_back(box);
      }
    }
    return out;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const ShownBox& box : boxes) {
      out.push_back(box.caption);
    }
    return out;
  }

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override {
    boxes.push_back({caption, text, style, false, false});
  }
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    const auto it = answers.find(caption);
    const bool ok = it != answers.end() ? it->second : defaultAnswer;
    boxes.push_back({caption, text, MessageStyle::kWarning, true, ok});
    return ok;
  }
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override {
    choiceLists.push_back(choices);
    const int chosen = choose ? choose(choices) : -1;
    boxes.push_back({caption, text, MessageStyle::kWarning, true, chosen >= 0});
    return chosen;
  }
  void DrawProgress(int position) override {
    positions.push_back(position);
    if (onProgress) {
      onProgress(position);
    }
  }
};

}  // namespace vesk::test
