// Win32FeedbackForm: the feedback window, "Send Feedback to Norquil", on Windows: the Win32 view
// of FeedbackFormModel (web/feedback_form_model.h), which holds every rule of it. The window is
// made at the first use, owned by the main window, and hidden rather than destroyed when
// closed; the upload runs on a thread of its own while the main window's loop serves messages.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "ui_win32/win32_registry.h"
#include "web/feedback_form_model.h"
#include "web/feedback_form_view.h"
#include "window/main_window_options.h"

namespace vesk {

class Win32FeedbackForm final : public FeedbackFormView {
 public:
  explicit Win32FeedbackForm(HINSTANCE instance) : instance_(instance) {}
  ~Win32FeedbackForm() override;
  Win32FeedbackForm(const Win32FeedbackForm&) = delete;
  Win32FeedbackForm& operator=(const Win32FeedbackForm&) = delete;

  // What MainWindowOptions::sendFeedback does on Windows.
  void Open(const FeedbackRequest& request);
  // What MainWindowOptions::checkVersion does on Windows: the model's version check, its boxes
  // owned by the main window (the form itself need not exist).
  void CheckVersion(const VersionCheckRequest& request);
  HWND hwnd() const { return window_; }

  // FeedbackFormView
  std::string Text(FeedbackInput input) const override;
  void SetText(FeedbackInput input, const std::string& text) override;
  int Chosen(FeedbackChoice choice) const override;
  void Choose(FeedbackChoice choice, int item) override;
  void Focus(FeedbackInput input) override;
  void SetPrompt(const std::string& text) override;
  void SetLogCheckBox(const std::string& text, bool checked) override;
  void SetSendEnabled(bool enabled) override;
  void SetBusyCursor(bool busy) override;
  void ShowProgress(bool shown) override;
  void SetProgressRange(int maximum) override;
  void SetProgress(int position) override;
  bool ShowMessage(const WebMessage& message) override;
  std::optional<std::string> PickFile(const std::string& folder) override;
  bool OpenLink(const std::string& link) override;
  void ShowForm() override;
  void HideForm() override;
  void CloseForm() override;
  bool IsFormVisible() const override;
  std::string ReadStoredText(const std::string& key) const override;
  void StoreText(const std::string& key, const std::string& value) override;
  std::string WebServiceHost() const override;
  std::string ApplicationName() const override;
  std::string ApplicationFilePath() const override;
  std::string ComputerInformation() const override;
  void RunOffWindowThread(const std::function<void()>& work) override;
  void Post(std::function<void()> work) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Create(HWND owner);
  HWND EditOf(FeedbackInput input) const;
  int Scaled(int pixels) const;

  HINSTANCE instance_;
  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  bool busyCursor_ = false;
  RegistryStore store_{kFeedbackFormSettings};
  FeedbackFormModel model_{*this};

 public:
  // Components, named as on the form.
  HWND lblDescription = nullptr;
  HWND edName = nullptr;
  HWND edCompany = nullptr;
  HWND edEmail = nullptr;
  HWND edTelephone = nullptr;
  HWND cbFeedbackType = nullptr;
  HWND cbRespondVia = nullptr;
  HWND reDescription = nullptr;
  HWND edSendFile = nullptr;
  HWND btnSendFile = nullptr;
  HWND chkErrorLog = nullptr;
  HWND edEmailTo = nullptr;
  HWND pbWeb = nullptr;
  HWND btnSend = nullptr;
};

}  // namespace vesk
