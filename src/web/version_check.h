// Asking the maker's web service whether a newer firmware than the one this program carries
// exists.
//
// The version file on the service is plain text: a version, one separator character, then a
// link starting with "http". The version is a whole number in the program's own form (326) or a
// decimal with the major version before the point (3.26). A link containing ".exe" is a direct
// download, any other link a page about the new version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/web_failure.h"
#include "web/web_message.h"

namespace vesk {

inline constexpr size_t kVersionFileLimit = 64 * 1024;
inline constexpr size_t kVersionLinkMaxLength = 999;

struct VersionCheck {
  int32_t code = 0;       // 1 found a version; 0 no request made; kWebUnreachable; kWebUnreadable
  uint32_t found = 0;     // the version on the service (code 1 only)
  std::string link;       // where to get it (code 1 only)
  bool download = false;  // the link is a direct download
  std::string message;    // what went wrong and what to try, in words (kWebUnreachable only)
};

// Reads a version file's body. Gives code 1 with the version and link, or kWebUnreadable when
// the body has no "http", the version is not a number, the number is not a version (negative or
// too large), or the link is not an http or https address.
VersionCheck ParseVersionFile(std::string_view body);

// GETs `path` from `host` (see web/web_host.h) and reads the answer. Makes no request and gives
// code 0 when the path is empty or the current version is 0. The client's own text of a failed
// request goes to `call.log`. Blocks.
VersionCheck FetchVersionFile(const std::string& host, const std::string& path,
                              uint32_t currentVersion, const WebCall& call = {});

// What the user is told about a finished check, or nothing. A failure and "no newer version" are
// told only when the user asked (not `quiet`); a newer version is always offered, as a Yes/No
// question whose Yes opens the link.
std::optional<WebMessage> VersionCheckMessage(const VersionCheck& check, uint32_t currentVersion,
                                              bool quiet, const std::string& title);

// Whether `link` may be handed to a web browser: an http or https address.
bool IsWebLink(std::string_view link);

// Shown when the browser could not be started with `link`, so that the user can type it.
WebMessage BrowserLaunchErrorMessage(const std::string& title, const std::string& link);

}  // namespace vesk
