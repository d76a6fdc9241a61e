// FeedbackFormView: what the feedback form's model needs from a toolkit.
//
// The model (feedback_form_model.h) decides what each showing fills in, what Send checks, stores
// and posts, and how an upload shows its progress and stops; a view only draws and asks. The Qt
// form and the Windows form each implement this once. All calls come on the form's own thread
// except Post, which the upload's thread calls. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "web/web_message.h"

namespace vesk {

// The form's text boxes.
enum class FeedbackInput {
  kName,
  kCompany,
  kEmail,
  kTelephone,
  kEmailTo,
  kSendFile,     // the picked file's name (read only)
  kDescription,  // the description, at most kFeedbackDescriptionMaxLength characters
};

// The form's lists.
enum class FeedbackChoice {
  kFeedbackType,  // kFeedbackTypeItems
  kRespondVia,    // kRespondViaItems
};

class FeedbackFormView {
 public:
  virtual ~FeedbackFormView() = default;

  virtual std::string Text(FeedbackInput input) const = 0;
  virtual void SetText(FeedbackInput input, const std::string& text) = 0;
  // The line chosen in a list (-1: none).
  virtual int Chosen(FeedbackChoice choice) const = 0;
  virtual void Choose(FeedbackChoice choice, int item) = 0;
  virtual void Focus(FeedbackInput input) = 0;
  // The line above the description.
  virtual void SetPrompt(const std::string& text) = 0;
  // The hidden check box "Include ... error log files".
  virtual void SetLogCheckBox(const std::string& text, bool checked) = 0;
  virtual void SetSendEnabled(bool enabled) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // The progress bar: shown or hidden, its range and its position.
  virtual void ShowProgress(bool shown) = 0;
  virtual void SetProgressRange(int maximum) = 0;
  virtual void SetProgress(int position) = 0;

  // A message box owned by the main window; true when the user answered Yes.
  virtual bool ShowMessage(const WebMessage& message) = 0;
  // The file dialog "Send File with Feedback", starting in `folder`: the full path, or nothing.
  virtual std::optional<std::string> PickFile(const std::string& folder) = 0;
  // Hands an address to the desktop's web browser; false when none could take it.
  virtual bool OpenLink(const std::string& link) = 0;

  // Shows the form in front; hides it (and lets the desktop repaint); closes it.
  virtual void ShowForm() = 0;
  virtual void HideForm() = 0;
  virtual void CloseForm() = 0;
  virtual bool IsFormVisible() const = 0;

  // The stored "FeedbackForm" entries (the registry on Windows, an INI file elsewhere).
  virtual std::string ReadStoredText(const std::string& key) const = 0;
  virtual void StoreText(const std::string& key, const std::string& value) = 0;
  // The maker's web service this program talks to (web/web_host.h).
  virtual std::string WebServiceHost() const = 0;
  // The program's name as the desktop knows it, its own file, and what the form says about the
  // computer.
  virtual std::string ApplicationName() const = 0;
  virtual std::string ApplicationFilePath() const = 0;
  virtual std::string ComputerInformation() const = 0;

  // Runs `work` on a thread of its own while the form's events keep flowing, and returns once it
  // is done and everything it posted has been run.
  virtual void RunOffWindowThread(const std::function<void()>& work) = 0;
  // Runs `work` on the form's thread soon (from the thread of RunOffWindowThread).
  virtual void Post(std::function<void()> work) = 0;
};

}  // namespace vesk
