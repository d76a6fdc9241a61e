/*
 * Drives the feedback window through FeedbackFormView. Launch stores the form texts, trims the log
 * and shows the form only after the service answers; FormShow refills the inputs on each showing.
 * SendClicked validates and stores the contact entries, then calls SendFeedback, which gathers the
 * fields and attachments and posts them off the window thread. Progress callbacks run on the
 * request's thread and post HTTPWorkBegin, HTTPWork and HTTPWorkEnd back to the window, while
 * sending_ and the atomic abortUpload_ let FormClose stop an upload. FindNewerVersion runs the
 * version check in the same off-thread way.
 */
#include "web/feedback_form_model.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "bsl/image_names.h"
#include "log/vesk_log.h"
#include "web/feedback_form.h"
#include "web/version_check.h"

namespace vesk {
namespace {

struct FeedbackType {
  const char* name;
  const char* prompt;
  bool includeLog;
};

// Maps the type list's index to a name, a prompt and whether the log box starts checked. Index 3
// is named "Other Feedback". Any other index, such as -1 for no choice, falls back to General
// Feedback with the log box checked.
FeedbackType FeedbackTypeOf(int item) {
  switch (item) {
    case 0:
      return {"General Feedback", "Please describe the feedback below", false};
    case 1:
      return {"Feature Suggestion", "Please describe the feature suggestion below", false};
    case 2:
      return {"Bug Report", "Please describe the bug or issue below", true};
    case 3:
      return {"Other Feedback", "Please describe the other feedback below", false};
    default:
      return {"General Feedback", "Please describe the feedback below", true};
  }
}

// The size of the file at `path`; 0 when it cannot be found (sending it then says why).
int64_t FileSizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  return error ? 0 : static_cast<int64_t>(size);
}

}  // namespace

int32_t FeedbackFormModel::SetFormInfo(const WEB_FORM_INFO_TYPE& info) {
  info_ = info;
  return 1;
}

// A negative check code shows the message, if there is one, and returns 0. Otherwise a yes/no
// message answered Yes opens the link, with an error dialog when no browser takes it.
uint32_t FeedbackFormModel::FindNewerVersion(uint32_t currentVersion, const std::string& path,
                                             bool quiet, const std::string& title) {
  if (path.empty() || currentVersion == 0) {
    return 0;
  }
  const std::string host = view_.WebServiceHost();
  VersionCheck check;
  // check is captured by reference. RunOffWindowThread returns only after the work is done, so
  // check is filled before it is read.
  view_.RunOffWindowThread([&] {
    check = FetchVersionFile(host, path, currentVersion, WebCall{log_, {}});
  });
  const std::optional<WebMessage> message =
      VersionCheckMessage(check, currentVersion, quiet, title);
  if (check.code < 0) {
    if (message) {
      view_.ShowMessage(*message);
    }
    return 0;
  }
  if (message) {
    const bool yes = view_.ShowMessage(*message);
    if (message->yesNo && yes && !view_.OpenLink(check.link)) {
      view_.ShowMessage(BrowserLaunchErrorMessage(title, check.link));
    }
  }
  return check.found;
}

void FeedbackFormModel::OpenFeedback() {
  const std::string host = view_.WebServiceHost();
  FeedbackServiceCheck check;
  view_.RunOffWindowThread([&] { check = CheckFeedbackService(host, WebCall{log_, {}}); });
  if (!check.ok) {
    view_.ShowMessage(FeedbackServiceErrorMessage(host, check.error));
    return;
  }
  view_.ShowForm();
}

void FeedbackFormModel::Launch(VeskLog* log, const FeedbackLaunch& launch) {
  log_ = log;
  WEB_FORM_INFO_TYPE info;
  info.programName = launch.windowCaption;
  info.softwareVersion = launch.softwareVersion;
  info.defaultRecipient = kDefaultFeedbackRecipient;
  info.attachment1 = launch.errorLogPath;
  info.installFolder = launch.installFolder;
  SetFormInfo(info);

  if (log != nullptr) {
    if (log->GetSize() > 0) {
      log->KeepTail(32768);
    } else {
      LogWrite(log, kLogResult, launch.windowCaption.c_str(),
               "Launching web feedback with an empty error file.");
    }
  }
  OpenFeedback();
}

void FeedbackFormModel::FormShow() {
  // Stored entries fill the inputs first, so that a registered name and company, when set,
  // override them.
  view_.SetText(FeedbackInput::kName, view_.ReadStoredText("Name"));
  view_.SetText(FeedbackInput::kCompany, view_.ReadStoredText("Company"));
  view_.SetText(FeedbackInput::kTelephone, view_.ReadStoredText("Phone"));
  view_.SetText(FeedbackInput::kEmail, view_.ReadStoredText("Email"));
  const std::string savedEmailTo = view_.ReadStoredText("EmailTo");

  if (!info_.registeredName.empty()) {
    view_.SetText(FeedbackInput::kName, info_.registeredName);
  }
  if (!info_.registeredCompany.empty()) {
    view_.SetText(FeedbackInput::kCompany, info_.registeredCompany);
  }
  if (info_.programName.empty()) {
    info_.programName = view_.ApplicationName();
  }

  view_.SetText(FeedbackInput::kEmailTo, savedEmailTo);
  view_.SetText(FeedbackInput::kSendFile, "");
  pickedFile_.clear();
  view_.SetText(FeedbackInput::kDescription, "");

  // Respond-via starts at item 1, Email, and the type at General Feedback. FeedbackTypeChanged is
  // called directly so the prompt and log box match that type.
  view_.Choose(FeedbackChoice::kRespondVia, 1);
  view_.Choose(FeedbackChoice::kFeedbackType, 0);
  FeedbackTypeChanged();
  view_.ShowProgress(false);
  sending_ = false;
}

void FeedbackFormModel::FormClose() {
  // The upload stops at the client's next progress call; the interrupted send then fails, and
  // with the window gone no error follows.
  if (sending_) {
    abortUpload_ = true;
  }
}

void FeedbackFormModel::FeedbackTypeChanged() {
  const FeedbackType type = FeedbackTypeOf(view_.Chosen(FeedbackChoice::kFeedbackType));
  feedbackTypeName_ = type.name;
  view_.SetPrompt(type.prompt);
  view_.SetLogCheckBox("Include " + info_.programName + " error log files", type.includeLog);
}

std::string FeedbackFormModel::RespondViaText() const {
  const int item = view_.Chosen(FeedbackChoice::kRespondVia);
  // Any choice outside the five items, including -1 for none, gives "Unknown RespondVia".
  return item >= 0 && item < static_cast<int>(kRespondViaItems.size()) ? kRespondViaItems[item]
                                                                       : "Unknown RespondVia";
}

void FeedbackFormModel::SendFileClicked() {
  // The previous pick is cleared first, so cancelling the dialog or picking a file that is too big
  // leaves no file attached.
  view_.SetText(FeedbackInput::kSendFile, "");
  pickedFile_.clear();
  const std::optional<std::string> path = view_.PickFile(info_.installFolder);
  if (!path || path->empty()) {
    return;
  }
  const std::string name(FileNameOf(*path));
  const int64_t size = FileSizeOf(*path);
  // Exactly 8388608 bytes is allowed, matching ReadFeedbackAttachment, which rejects only sizes
  // above the limit.
  if (size <= kFeedbackFileLimit) {
    view_.SetText(FeedbackInput::kSendFile, name);
    pickedFile_ = *path;
  } else {
    view_.ShowMessage(FileTooBigMessage(name, size));
  }
}

void FeedbackFormModel::SendClicked() {
  lastSendError_.clear();
  // noResponseWanted is true when respond-via item 0, "No response necessary", is chosen.
  const FeedbackContact contact{view_.Text(FeedbackInput::kName), view_.Text(FeedbackInput::kEmail),
                                view_.Text(FeedbackInput::kTelephone),
                                view_.Chosen(FeedbackChoice::kRespondVia) == 0,
                                view_.Text(FeedbackInput::kEmailTo)};
  if (const std::optional<FeedbackRefusal> refusal = CheckFeedbackContact(contact)) {
    view_.ShowMessage(refusal->message);
    // The table follows FeedbackField's order, so the enum value indexes it: kEmailTo, value 2,
    // focuses the EmailTo box.
    constexpr FeedbackInput kFocus[] = {FeedbackInput::kName, FeedbackInput::kTelephone,
                                        FeedbackInput::kEmailTo, FeedbackInput::kEmail};
    view_.Focus(kFocus[static_cast<int>(refusal->focus)]);
    return;
  }

  view_.SetSendEnabled(false);
  view_.SetBusyCursor(true);
  // Stored before sending, so that nothing typed is lost when the send fails.
  view_.StoreText("Name", view_.Text(FeedbackInput::kName));
  view_.StoreText("Company", view_.Text(FeedbackInput::kCompany));
  view_.StoreText("Phone", view_.Text(FeedbackInput::kTelephone));
  view_.StoreText("Email", view_.Text(FeedbackInput::kEmail));
  view_.StoreText("EmailTo", view_.Text(FeedbackInput::kEmailTo));
  // SendFeedback blocks while the window's events keep flowing; Send and the cursor are restored
  // whatever the result.
  const int32_t result = SendFeedback();
  view_.SetSendEnabled(true);
  view_.SetBusyCursor(false);

  // On success the form hides before the thanks and closes after them. A result of 0 has already
  // been told to the user. A failure is reported only while the form is visible, so an upload
  // aborted by closing the window ends silently.
  if (result == 1) {
    view_.HideForm();
    view_.ShowMessage(FeedbackSentMessage(feedbackTypeName_));
    view_.CloseForm();
  } else if (result != 0 && view_.IsFormVisible()) {
    view_.ShowMessage(FeedbackFailedMessage(feedbackTypeName_, lastSendError_));
  }
}

int32_t FeedbackFormModel::SendFeedback() {
  FeedbackEntries entries;
  entries.emailTo = view_.Text(FeedbackInput::kEmailTo);
  entries.defaultRecipient = info_.defaultRecipient;
  entries.programName = info_.programName;
  entries.feedbackTypeName = feedbackTypeName_;
  entries.name = view_.Text(FeedbackInput::kName);
  entries.company = view_.Text(FeedbackInput::kCompany);
  entries.email = view_.Text(FeedbackInput::kEmail);
  entries.telephone = view_.Text(FeedbackInput::kTelephone);
  entries.respondVia = RespondViaText();
  entries.registeredName = info_.registeredName;
  entries.registeredCompany = info_.registeredCompany;
  entries.softwareVersion = info_.softwareVersion;
  entries.installationPath = view_.ApplicationFilePath();
  entries.computerInformation = view_.ComputerInformation();
  entries.feedback = view_.Text(FeedbackInput::kDescription);
  std::vector<MultipartPart> parts = FeedbackFields(entries);

  // The log and the other files of the program go along when they can be read; a missing or
  // locked one does not stop the feedback.
  for (const std::string* path : {&info_.attachment1, &info_.attachment2, &info_.attachment3}) {
    if (!path->empty()) {
      FeedbackAttachment attachment = ReadFeedbackAttachment(*path);
      if (attachment.ok) {
        parts.push_back(std::move(attachment.part));
      }
    }
  }
  // The user's own file is what they asked to send: without it nothing goes.
  if (!view_.Text(FeedbackInput::kSendFile).empty()) {
    FeedbackAttachment attachment = ReadFeedbackAttachment(pickedFile_);
    if (!attachment.ok) {
      view_.ShowMessage(
          AttachFileErrorMessage(std::string(FileNameOf(pickedFile_)), attachment.error));
      return 0;
    }
    parts.push_back(std::move(attachment.part));
  }

  const std::string host = view_.WebServiceHost();
  // Reset before each upload, so an abort left over from an earlier close does not stop this one.
  abortUpload_ = false;
  sending_ = true;
  bool begun = false;
  // A position is posted only when now equals total or has moved 65536 bytes past the last one
  // posted. From -1, the first post comes at 65535 bytes, or at the total if that is smaller.
  int64_t shown = -1;
  // Runs on the request's thread: it only reads the abort flag and posts to the window.
  const HttpProgress progress = [&](int64_t total, int64_t now) {
    if (abortUpload_) {
      return false;
    }
    if (total > 0 && !begun) {
      begun = true;
      // Begin is posted once, on the first call that knows a total.
      view_.Post([this, total] { HTTPWorkBegin(total); });
    }
    if (begun && (now == total || now - shown >= 65536)) {
      shown = now;
      view_.Post([this, now] { HTTPWork(now); });
    }
    return true;
  };
  FeedbackPost post;
  // HTTPWorkEnd is posted from the worker, and RunOffWindowThread runs posted work before
  // returning, so the bar is hidden before sending_ is cleared below.
  view_.RunOffWindowThread([&] {
    post = PostFeedback(host, parts, progress, WebCall{log_, {}});
    view_.Post([this] { HTTPWorkEnd(); });
  });
  sending_ = false;

  if (post.code == 1) {
    return 1;
  }
  lastSendError_ = post.error;
  return kWebSendFailed;
}

void FeedbackFormModel::HTTPWorkBegin(int64_t total) {
  // Uploads of 2 MB or less still set the range but keep the bar hidden. A 3000000-byte upload
  // shows the bar with a range of 2929.
  if (total > kFeedbackProgressThreshold) {
    view_.ShowProgress(true);
  }
  // The bar counts in kilobytes: an int holds every size the form can send.
  view_.SetProgressRange(static_cast<int>(total / 1024));
  view_.SetProgress(0);
  sending_ = true;
}

void FeedbackFormModel::HTTPWork(int64_t count) {
  // Divides as the range does, so now == total puts the bar at its maximum.
  view_.SetProgress(static_cast<int>(count / 1024));
}

void FeedbackFormModel::HTTPWorkEnd() {
  view_.ShowProgress(false);
  sending_ = false;
}

}  // namespace vesk
