// Sending the feedback form to the maker's web service: a multipart POST of the form's text
// fields, in the order the service's script reads them, with the log and the user's file
// attached. The script mails everything on and answers "Script Completed".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/http_client.h"
#include "web/web_failure.h"
#include "web/web_message.h"

namespace vesk {

inline constexpr char kFeedbackScriptPath[] = "/php-bin/app_feedback.php";
inline constexpr char kFeedbackSuccessText[] = "Script Completed";
inline constexpr size_t kFeedbackAnswerLimit = 1024 * 1024;
// The largest file a user may send (8 MB).
inline constexpr int64_t kFeedbackFileLimit = 8388608;
// Uploads larger than this show the window's progress bar.
inline constexpr int64_t kFeedbackProgressThreshold = 2097152;
// Where feedback goes when the user names no representative.
inline constexpr char kDefaultFeedbackRecipient[] = "support@norquil.example";

// What the form says, as the window holds it.
struct FeedbackEntries {
  std::string emailTo;           // the representative's address, may be empty
  std::string defaultRecipient;  // used when emailTo is empty
  std::string programName;
  std::string feedbackTypeName;
  std::string name;
  std::string company;
  std::string email;
  std::string telephone;
  std::string respondVia;
  std::string registeredName;
  std::string registeredCompany;
  std::string softwareVersion;
  std::string installationPath;
  std::string computerInformation;
  std::string feedback;
};

// The form's text fields in the order the script expects them.
std::vector<MultipartPart> FeedbackFields(const FeedbackEntries& entries);

// The content type of a file sent with the feedback, by its extension (any letter case);
// "application/octet-stream" for what the table does not know.
std::string FeedbackContentType(std::string_view fileName);

struct FeedbackAttachment {
  bool ok = false;
  MultipartPart part;  // field name and file name are the file's name without folder
  std::string error;   // why the file could not be read (when not ok)
};

// Reads the file at `path` for sending. Fails when it cannot be opened or read or when it is
// larger than kFeedbackFileLimit. The error of a missing file says "cannot find the file", of a
// file another program holds "used by another process".
FeedbackAttachment ReadFeedbackAttachment(const std::string& path);

// The message for a file the user picked that could not be attached; `error` as above.
WebMessage AttachFileErrorMessage(const std::string& fileName, const std::string& error);

// "8.0": a size in megabytes with one decimal, as the size error shows it.
std::string MegabytesText(int64_t bytes);

// The message for a picked file above kFeedbackFileLimit.
WebMessage FileTooBigMessage(const std::string& fileName, int64_t bytes);

struct FeedbackPost {
  int32_t code = kWebSendFailed;  // 1 sent and confirmed; kWebSendFailed otherwise
  std::string error;              // what went wrong and what to try ("" for an unconfirming answer)
};

// POSTs `parts` to the feedback script on `host`. Blocks; `progress` sees the upload and may
// abort it. The client's own text of a failed request goes to `call.log`.
FeedbackPost PostFeedback(const std::string& host, const std::vector<MultipartPart>& parts,
                          const HttpProgress& progress = {}, const WebCall& call = {});

}  // namespace vesk

namespace vesk {

// Whether the feedback service answers at all (a GET of "/"; its content is not used).
// The client's own text of a failure goes to `call.log`.
struct FeedbackServiceCheck {
  bool ok = false;
  std::string error;  // what went wrong and what to try (when not ok)
};
FeedbackServiceCheck CheckFeedbackService(const std::string& host, const WebCall& call = {});

// Why the feedback window cannot open: the service could not be reached.
WebMessage FeedbackServiceErrorMessage(const std::string& host, const std::string& error);

// The entries the form checks before sending.
struct FeedbackContact {
  std::string name;
  std::string email;
  std::string telephone;
  bool noResponseWanted = false;  // "No response necessary" is chosen
  std::string emailTo;
};

// The field a refusal sends the user back to.
enum class FeedbackField { kName, kTelephone, kEmailTo, kEmail };

struct FeedbackRefusal {
  WebMessage message;
  FeedbackField focus;
};

// The first thing that stops the form from being sent, or nothing.
std::optional<FeedbackRefusal> CheckFeedbackContact(const FeedbackContact& contact);

// What the user is told after a send: thanks, or the failure with the client's message.
WebMessage FeedbackSentMessage(const std::string& feedbackTypeName);
WebMessage FeedbackFailedMessage(const std::string& feedbackTypeName,
                                 const std::string& lastSendError);

}  // namespace vesk
