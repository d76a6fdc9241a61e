/*
 * Builds and sends the feedback form. The text fields become multipart parts, and files are read
 * whole into further parts, each with a content type taken from its extension. PostFeedback posts
 * the parts to the service's script and counts a send as confirmed only when the answer contains
 * the success text. CheckFeedbackService probes the host beforehand, CheckFeedbackContact vets the
 * contact entries before sending, and the remaining functions compose the dialog text for each
 * outcome. No function here keeps state between calls.
 */
#include "web/feedback_form.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bsl/image_names.h"
#include "web/web_host.h"

namespace vesk {
namespace {

// Deleter for the unique_ptr in ReadFeedbackAttachment, so the file is closed on every return,
// including the early return at the size limit.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Lowercases byte by byte, casting through unsigned char because std::tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Turns errno into the phrases AttachFileErrorMessage later searches for: a missing file or folder
// gives "cannot find the file", a busy file gives "used by another process", and anything else
// gives the C library's own text.
std::string OpenErrorText(const std::string& path, int error) {
  std::string text = "Cannot open file \"" + path + "\". ";
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return text + "The system cannot find the file specified.";
    // ETXTBSY exists only on some platforms, hence the guard; both codes are reported as the file
    // being in use.
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return text +
             "The process cannot access the file because it is being used by another process.";
    default:
      return text + std::strerror(error);
  }
}

}  // namespace

// The three empty strings after each value leave the part without a file name or content type,
// unlike the file parts ReadFeedbackAttachment builds. EmailTo falls back to the default recipient
// when the user names no representative.
std::vector<MultipartPart> FeedbackFields(const FeedbackEntries& e) {
  return {
      {"EmailTo", e.emailTo.empty() ? e.defaultRecipient : e.emailTo, "", ""},
      {"EmailSubject", e.programName + " " + e.feedbackTypeName, "", ""},
      {"Name", e.name, "", ""},
      {"Company Name", e.company, "", ""},
      {"Email", e.email, "", ""},
      {"Telephone", e.telephone, "", ""},
      {"Respond Via", e.respondVia, "", ""},
      {"Registered Name", e.registeredName, "", ""},
      {"Registered Company", e.registeredCompany, "", ""},
      {"Software Version", e.programName + " version " + e.softwareVersion, "", ""},
      {"Installation Path", e.installationPath, "", ""},
      {"Computer Information", e.computerInformation, "", ""},
      {"Feedback", e.feedback, "", ""},
  };
}

std::string FeedbackContentType(std::string_view fileName) {
  struct Type {
    const char* extension;
    const char* contentType;
  };
  static constexpr Type kTypes[] = {
      {".txt", "text/plain"},
      {".log", "text/plain"},
      {".csv", "text/csv"},
      {".htm", "text/html"},
      {".html", "text/html"},
      {".xml", "text/xml"},
      {".rtf", "application/rtf"},
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".doc", "application/msword"},
      {".xls", "application/vnd.ms-excel"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".bmp", "image/bmp"},
  };
  // Only the bare name is looked at, lowercased, so Report.PDF matches ".pdf". rfind takes the
  // last dot, so archive.log.txt matches ".txt". A name without a dot gets
  // application/octet-stream.
  const std::string name = Lower(FileNameOf(fileName));
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string extension = name.substr(dot);
    for (const Type& type : kTypes) {
      if (extension == type.extension) {
        return type.contentType;
      }
    }
  }
  return "application/octet-stream";
}

FeedbackAttachment ReadFeedbackAttachment(const std::string& path) {
  FeedbackAttachment attachment;
  // errno is cleared first so that OpenErrorText reads the code fopen set, not a stale one.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    attachment.error = OpenErrorText(path, errno);
    return attachment;
  }
  std::string data;
  // The buffer is 64 KB on the stack. Reading stops as soon as the total passes
  // kFeedbackFileLimit, so at most one buffer beyond the limit is ever held.
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    data.append(buffer, got);
    if (static_cast<int64_t>(data.size()) > kFeedbackFileLimit) {
      attachment.error = "The file \"" + path + "\" is larger than 8 MB.";
      return attachment;
    }
    // A short read means end of file or an error, and ferror below tells the two apart. A file of
    // exactly 8388608 bytes is accepted: it fills 128 buffers, the next read returns 0 and ends
    // the loop.
    if (got < sizeof buffer) {
      break;
    }
  }
  if (std::ferror(file.get())) {
    attachment.error = "Cannot read file \"" + path + "\". " + std::strerror(errno);
    return attachment;
  }
  const std::string name(FileNameOf(path));
  attachment.ok = true;
  attachment.part = {name, std::move(data), name, FeedbackContentType(name)};
  return attachment;
}

// Picks the advice by searching the lowercased error for the phrases OpenErrorText writes. Any
// other error, such as the size limit or a read failure, gets a generic retry line followed by the
// error itself.
WebMessage AttachFileErrorMessage(const std::string& fileName, const std::string& error) {
  WebMessage message{"Error sending the file \"" + fileName + "\". ", "Error Reading File", false,
                     WebDialogType::kError};
  const std::string lower = Lower(error);
  if (lower.find("cannot find the file") != std::string::npos) {
    message.text += std::string("\nThe file is empty or can't be found on the system.") +
                    "\n\nPlease check your file name and try again.";
  } else if (lower.find("used by another process") != std::string::npos) {
    message.text += std::string("\nThe file is open and in use with another application.") +
                    "\n\nPlease close the file and try again.";
  } else {
    message.text += "\n\nPlease try again.";
    if (!error.empty()) {
      message.text += "\n\nError: " + error;
    }
  }
  return message;
}

// Divides by 1048576, so 8388609 bytes shows as "8.0" and 12582912 bytes as "12.0".
std::string MegabytesText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

WebMessage FileTooBigMessage(const std::string& fileName, int64_t bytes) {
  return WebMessage{"The file \"" + fileName + "\" is too big.\n\n" +
                        "The maximun file size you can send with your feedback\n" +
                        "is 8 megabytes (this file is " + MegabytesText(bytes) + " MB)." +
                        "\n\nPlease choose a different file to send.",
                    "File Size Error", false, WebDialogType::kError};
}

// Blocks until the POST ends. An answer that arrives but lacks kFeedbackSuccessText leaves code at
// kWebSendFailed with an empty error, so FeedbackFailedMessage shows no Error line for it.
FeedbackPost PostFeedback(const std::string& host, const std::vector<MultipartPart>& parts,
                          const HttpProgress& progress, const WebCall& call) {
  const std::string url = WebServiceUrl(host, kFeedbackScriptPath);
  const HttpAnswer answer =
      HttpPostMultipart(url, parts, kFeedbackAnswerLimit, progress, call.timeouts);
  FeedbackPost post;
  if (!answer.ok) {
    LogWebFailure(call, "Feedback: POST", url, answer);
    post.error = WebFailureReason(answer);
  } else if (answer.body.find(kFeedbackSuccessText) != std::string::npos) {
    post.code = 1;
  }
  return post;
}

}  // namespace vesk

namespace vesk {

FeedbackServiceCheck CheckFeedbackService(const std::string& host, const WebCall& call) {
  // Only reachability matters, so the site's root is fetched with no progress callback.
  const std::string url = WebServiceUrl(host, "/");
  const HttpAnswer answer = HttpGet(url, kFeedbackAnswerLimit, {}, call.timeouts);
  FeedbackServiceCheck check;
  // A home page larger than we care to read still proves the service is there.
  check.ok = answer.ok || answer.tooLarge;
  if (!check.ok) {
    LogWebFailure(call, "Feedback service check: GET", url, answer);
    check.error = WebFailureReason(answer);
  }
  return check;
}

WebMessage FeedbackServiceErrorMessage(const std::string& host, const std::string& error) {
  WebMessage message{std::string("Error connecting to Norquil's customer feedback internet "
                                 "service.\n\n") +
                         "This feature requires your computer to be connected to the internet\n" +
                         "and able to reach Norquil's web site at " + host + "." +
                         "\n\nPlease make a connection to the internet and try again.",
                     "Internet Access Error", false, WebDialogType::kError};
  if (!error.empty()) {
    message.text += "\n\nError: " + error;
  }
  return message;
}

// The checks run in a fixed order and the first failure wins: the name, then some way to respond,
// then the representative's address, then the user's own address. Each refusal is a warning whose
// focus names the input to return to.
std::optional<FeedbackRefusal> CheckFeedbackContact(const FeedbackContact& c) {
  const auto refuse = [](std::string text, const char* caption, FeedbackField focus) {
    return FeedbackRefusal{WebMessage{std::move(text), caption, false, WebDialogType::kWarning},
                           focus};
  };
  if (c.name.empty()) {
    return refuse("Please enter your name in the name field", "Missing Information",
                  FeedbackField::kName);
  }
  // Neither email nor telephone is required when no response was chosen; the focus goes to the
  // telephone box.
  if (c.email.empty() && c.telephone.empty() && !c.noResponseWanted) {
    return refuse(std::string("Please enter your phone number or email address so Norquil ") +
                      "can respond to your feedback.",
                  "Missing Information", FeedbackField::kTelephone);
  }
  // An empty representative address passes, because FeedbackFields then uses the default
  // recipient. A filled one only needs to contain '@'.
  if (!c.emailTo.empty() && c.emailTo.find('@') == std::string::npos) {
    return refuse(std::string("The email address you entered for your Norquil\n") +
                      "Representative isn't complete.\n\n" +
                      "Please enter a complete email address including\n" +
                      "the '@' symbol and domain name.",
                  "Bad Email Address", FeedbackField::kEmailTo);
  }
  const bool hasSpace = c.email.find(' ') != std::string::npos;
  // The user's address is checked only when it is filled, since a telephone number may stand in
  // for it. A space anywhere rejects the address even when it has an '@', and the text then adds a
  // line about spaces.
  if (!c.email.empty() && (c.email.find('@') == std::string::npos || hasSpace)) {
    std::string text =
        std::string("The email address you entered doesn't seem to be correct.\n\n") +
        "Please enter a complete email address including\n" + "the '@' symbol and domain name.";
    if (hasSpace) {
      text += "\n\nPlease remove any space characters in the email address.";
    }
    return refuse(std::move(text), "Bad Email Address", FeedbackField::kEmail);
  }
  return std::nullopt;
}

WebMessage FeedbackSentMessage(const std::string& feedbackTypeName) {
  return WebMessage{"Thank you for submitting your " + feedbackTypeName + ".",
                    "Feedback Successfully Sent", false, WebDialogType::kInformation};
}

WebMessage FeedbackFailedMessage(const std::string& feedbackTypeName,
                                 const std::string& lastSendError) {
  WebMessage message{"There was an error trying to send your " + feedbackTypeName +
                         " to Norquil.\n\nPlease try again.",
                     "Error Sending Feedback", false, WebDialogType::kWarning};
  if (!lastSendError.empty()) {
    message.text += "\n\nError: " + lastSendError;
  }
  return message;
}

}  // namespace vesk
