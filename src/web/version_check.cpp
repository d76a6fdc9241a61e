/*
 * Reads the version file returned by the web service and decides what the user is told about it.
 * FetchVersionFile GETs the file through the HTTP client, logs a failed request, and hands a good
 * body to ParseVersionFile. ParseVersionFile splits the body into a version number and a link and
 * rejects any link that is not an http or https address. VersionCheckMessage turns the resulting
 * VersionCheck into a message, or into nothing when `quiet` hides failures and the "no newer
 * version" news. VersionCheck's code carries the outcome: 1 found, 0 not asked, or a negative web
 * result code.
 */
#include "web/version_check.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "web/http_client.h"
#include "web/web_host.h"

namespace vesk {
namespace {

bool IsSpaceOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Covers the space, every ASCII control character and DEL, so a trailing CR, LF or NUL is cut
  // from the link.
  return byte <= ' ' || byte == 0x7F;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsSpaceOrControl(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view TrimStart(std::string_view text) {
  // Only standard whitespace is removed at the front, while TrimEnd also cuts other control
  // characters.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  return text;
}

// A whole number that fills the text and fits 32 bits; 0 otherwise.
int64_t WholeNumberOrZero(std::string_view text) {
  // Parsing into int32_t makes a value beyond 32 bits fail with an error, which then yields 0.
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "3.26" yields 0 because parsing stops at the point, before the end of the text.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

VersionCheck Unreadable() {
  VersionCheck check;
  check.code = kWebUnreadable;
  return check;
}

}  // namespace

bool IsWebLink(std::string_view link) {
  return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://");
}

VersionCheck ParseVersionFile(std::string_view body) {
  // The first "http" in the body starts the link. The search is case-sensitive, so the link must
  // begin in lower case here even though IsWebLink accepts any case.
  const size_t at = body.find("http");
  if (at == std::string_view::npos) {
    return Unreadable();
  }
  // The link is capped at kVersionLinkMaxLength characters before its trailing blanks are cut.
  std::string_view link = body.substr(at, kVersionLinkMaxLength);
  link = TrimEnd(link);
  // The browser is handed this text: nothing but a web address may come from the service.
  if (!IsWebLink(link)) {
    return Unreadable();
  }

  // The version is what stands before the link, less the one separator character.
  std::string_view versionText = body.substr(0, at);
  if (!versionText.empty()) {
    versionText.remove_suffix(1);
  }
  versionText = TrimStart(TrimEnd(versionText));

  int64_t version = WholeNumberOrZero(versionText);
  // A whole number from 10 up is taken as it stands, so "326" gives 326; smaller values and text
  // that is no whole number are read as a decimal.
  if (version < 10) {
    // "3.26" or "4": a decimal with the major version before the point.
    double value = 0;
    const auto [end, error] =
        std::from_chars(versionText.data(), versionText.data() + versionText.size(), value);
    if (error != std::errc() || end != versionText.data() + versionText.size() ||
        !std::isfinite(value)) {
      return Unreadable();
    }
    // A major version with a fraction is scaled: "3.26" becomes 326 and "4" becomes 400, while
    // "150.5" is already at least 100 and is only rounded, to 151.
    if (value < 100) {
      value *= 100;
    }
    // Rounds to the nearest whole number, so floating-point error after scaling cannot leave the
    // result one below the intended number.
    value = std::floor(value + 0.5);
    // A negative or enormous number names no version; taken as unsigned it would look newer
    // than anything this program carries.
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
      return Unreadable();
    }
    version = static_cast<int64_t>(value);
  }
  if (version < 0) {
    return Unreadable();
  }

  VersionCheck check;
  check.code = 1;
  check.found = static_cast<uint32_t>(version);
  check.link = std::string(link);
  // Any ".exe" in the link, even in the middle, marks it as a direct download.
  check.download = check.link.find(".exe") != std::string::npos;
  return check;
}

VersionCheck FetchVersionFile(const std::string& host, const std::string& path,
                              uint32_t currentVersion, const WebCall& call) {
  if (path.empty() || currentVersion == 0) {
    return {};
  }
  const std::string url = WebServiceUrl(host, path);
  // No progress callback is passed, so the check cannot be stopped once it starts; only the time
  // limits end it.
  const HttpAnswer answer = HttpGet(url, kVersionFileLimit, {}, call.timeouts);
  if (!answer.ok) {
    LogWebFailure(call, "Version check: GET", url, answer);
  }
  // An answer that is too large counts as unreadable, not unreachable, so the user sees the
  // parsing error and not the connection advice.
  if (answer.tooLarge) {
    return Unreadable();
  }
  if (!answer.ok) {
    VersionCheck check;
    check.code = kWebUnreachable;
    check.message = WebFailureReason(answer);
    return check;
  }
  return ParseVersionFile(answer.body);
}

std::optional<WebMessage> VersionCheckMessage(const VersionCheck& check, uint32_t currentVersion,
                                              bool quiet, const std::string& title) {
  // Code 0 means no request was made, and that is never reported.
  if (check.code == 0) {
    return std::nullopt;
  }
  if (check.code < 0) {
    if (quiet) {
      return std::nullopt;
    }
    WebMessage message{"", "Version Check Error", false, WebDialogType::kError};
    if (check.code == kWebUnreachable) {
      message.text = std::string("Error connecting to Norquil's version check service.\n") +
                     "This feature requires your computer to be connected \n" +
                     "to the internet.\n" +
                     "\n\nPlease make a connection to the internet and try again.";
      if (!check.message.empty()) {
        message.text += "\n\nError: " + check.message;
      }
    } else {
      // Every negative code other than kWebUnreachable, including kWebUnreadable, lands here and
      // shows its number.
      message.text = std::string("Error parsing the version information returned by \n") +
                     "Norquil's version check service.\n" + "[error " + std::to_string(check.code) +
                     "]" + "\n\nPlease try again or contact Norquil for help.";
    }
    return message;
  }
  // Checked before `quiet`, so a newer version is offered even on a quiet check.
  if (check.found > currentVersion) {
    WebMessage question{"", "New Version Available", true, WebDialogType::kInformation};
    if (check.download) {
      question.text = "There is newer version of " + title + " available for download." +
                      "\n\nWould you like to download this new version with your web browser now?";
    } else {
      question.text = "There is information about a newer version of " + title + "\navailable at " +
                      check.link +
                      "\n\nWould you like to visit this page with your web browser now?";
    }
    return question;
  }
  if (quiet) {
    return std::nullopt;
  }
  if (check.found == currentVersion) {
    return WebMessage{"You are using the latest version of " + title + ".", "Version Finder", false,
                      WebDialogType::kInformation};
  }
  // Reached when the service's version is lower than the one running.
  return WebMessage{"You are running a newer version of " + title +
                        "\nthan is available from Norquil's web site.",
                    "Version Finder", false, WebDialogType::kInformation};
}

WebMessage BrowserLaunchErrorMessage(const std::string& title, const std::string& link) {
  return WebMessage{title + " had trouble launching your web browser.\n" +
                        "Please try manually going to:\n" + link,
                    "Web Browser Launch Error", false, WebDialogType::kWarning};
}

}  // namespace vesk
