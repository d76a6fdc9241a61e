// FeedbackFormModel: the rules of the feedback window, "Send Feedback to Norquil", which also
// carries the version check, over any toolkit's view (feedback_form_view.h).
//
// The window is made once and shown and hidden many times. Each showing reloads the remembered
// contact entries from the "FeedbackForm" settings and resets the description, the attachment,
// the choices and the progress bar. On Send it checks the entries, stores them (whatever happens
// next), and posts everything with the program's log to the maker's feedback script. The network
// calls run off the window's thread while its events keep flowing; closing the window during an
// upload aborts it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "web/feedback_form_view.h"

namespace vesk {

class VeskLog;

// The nine texts the main window hands to the form before opening it.
struct WEB_FORM_INFO_TYPE {
  std::string programName;        // the main window's caption
  std::string softwareVersion;    // the embedded firmware's product-and-version text
  std::string registeredName;     // replaces the name field when not empty
  std::string registeredCompany;  // replaces the company field when not empty
  std::string defaultRecipient;   // "EmailTo" when the user names no representative
  std::string attachment1;        // the log file
  std::string attachment2;
  std::string attachment3;
  std::string installFolder;  // first folder of the file dialog
};

// What the main window knows that the feedback form sends along.
struct FeedbackLaunch {
  std::string windowCaption;    // the main window's caption ("OMB-3 Rain Gauge Firmware Updater")
  std::string softwareVersion;  // the text of userText2 ("OMB-3 3.26")
  std::string errorLogPath;     // the log file, attached to every submission
  std::string installFolder;    // where the file dialog starts
};

// The lines of the form's lists, in their order.
inline constexpr std::array<const char*, 4> kFeedbackTypeItems = {
    "General Feedback", "Feature Suggestion", "Bug Report", "Other"};
inline constexpr std::array<const char*, 5> kRespondViaItems = {
    "No response necessary", "Email", "Telephone (morning is best)", "Telephone (mid day is best)",
    "Telephone (afternoon is best)"};
// The longest description the form takes, in characters.
inline constexpr int kFeedbackDescriptionMaxLength = 2048;
// The settings group of the remembered entries.
inline constexpr char kFeedbackFormSettings[] = "FeedbackForm";

class FeedbackFormModel {
 public:
  explicit FeedbackFormModel(FeedbackFormView& view) : view_(view) {}

  // Copies the nine texts; returns 1.
  int32_t SetFormInfo(const WEB_FORM_INFO_TYPE& info);
  // Shows the window when the feedback service can be reached; otherwise says why not.
  void OpenFeedback();
  // "Send Feedback to Norquil...": hands the form the texts, cuts the log to its last 32 KB (or
  // notes in the log that it was empty) and opens the form. `log` may be null.
  void Launch(VeskLog* log, const FeedbackLaunch& launch);
  // Sends the form: 1 sent; 0 nothing sent (the picked file could not be attached, the user was
  // told); kWebSendFailed otherwise, with the reason in lastSendError.
  int32_t SendFeedback();
  // The version check: the version found, or 0 when no request was made or the check failed.
  // Not `quiet`, every outcome is told; quiet, only a newer version is offered.
  uint32_t FindNewerVersion(uint32_t currentVersion, const std::string& path, bool quiet,
                            const std::string& title);
  // The chosen answer channel in words.
  std::string RespondViaText() const;
  // Where the web requests write what went wrong in the client's own words; may be null.
  void SetLog(VeskLog* log) { log_ = log; }

  // What the view calls: the window is being shown by the program (not back from the task bar),
  // is closing, and its controls were used.
  void FormShow();
  void FormClose();
  void FeedbackTypeChanged();
  void SendFileClicked();
  void SendClicked();

  const WEB_FORM_INFO_TYPE& formInfo() const { return info_; }
  const std::string& feedbackTypeName() const { return feedbackTypeName_; }
  const std::string& lastSendError() const { return lastSendError_; }
  bool sending() const { return sending_; }

 private:
  void HTTPWorkBegin(int64_t total);
  void HTTPWork(int64_t count);
  void HTTPWorkEnd();

  FeedbackFormView& view_;
  VeskLog* log_ = nullptr;
  WEB_FORM_INFO_TYPE info_;
  std::string feedbackTypeName_;
  std::string lastSendError_;
  std::string pickedFile_;  // full path of the file shown in kSendFile
  bool sending_ = false;
  std::atomic<bool> abortUpload_{false};
};

}  // namespace vesk
