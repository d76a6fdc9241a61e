/*
 * Turns a failed HttpAnswer into words for a person and into a log line for the maintainer.
 * WebFailureReason picks its sentences from the answer's HttpFailure kind and the HTTP status,
 * never from the client's own error text. LogWebFailure writes that error text to the log instead.
 */
#include "web/web_failure.h"

#include "log/vesk_log.h"

namespace vesk {

std::string WebFailureReason(const HttpAnswer& answer) {
  switch (answer.failure) {
    case HttpFailure::kRefused:
      return "The web service refused the connection. It may be down for maintenance; please try "
             "again later.";
    case HttpFailure::kUnreachable:
      return "The web service could not be reached. Please check that your computer is connected "
             "to the internet and try again.";
    case HttpFailure::kNoHost:
      return "The web service's address could not be found. Please check that your computer is "
             "connected to the internet and try again.";
    case HttpFailure::kTimedOut:
      return "The web service did not answer in time. Please check your internet connection (and "
             "any proxy or firewall) and try again later.";
    case HttpFailure::kBrokenOff:
      return "The connection to the web service broke off before it answered. Please try again.";
    case HttpFailure::kSecurity:
      return "A secure connection to the web service could not be made: its certificate was not "
             "accepted. Please check your computer's date and time and try again.";
    case HttpFailure::kHttpStatus:
      // The status is shown only when one was read; a status of 0 means no answer came, and the
      // parenthesis is left out.
      return std::string("The web service answered with an error") +
             (answer.status > 0 ? " (HTTP status " + std::to_string(answer.status) + ")" : "") +
             ". Please try again later or contact Norquil for help.";
    case HttpFailure::kTooLarge:
      return "The web service's answer was far larger than expected. Please try again later or "
             "contact Norquil for help.";
    case HttpFailure::kStopped:
      return kHttpStoppedText;
    // Both fall through to the general sentence below, which points to the log for the details.
    case HttpFailure::kNone:
    case HttpFailure::kOther:
      break;
  }
  return "The request to the web service failed. Please try again; the log file has the details.";
}

void LogWebFailure(const WebCall& call, const char* what, const std::string& url,
                   const HttpAnswer& answer) {
  // The client's text goes here unchanged, so error codes and library names reach the log rather
  // than the message box.
  LogWrite(call.log, kLogFailure, "VeskBSL Web", "%s %s failed: %s", what, url.c_str(),
           answer.error.c_str());
}

}  // namespace vesk
