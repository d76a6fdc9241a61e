// What a person is told about a request to the maker's web service that failed, and what the log
// keeps of it.
//
// Message boxes say what went wrong and what to try, in words; the HTTP client's own text (which
// names error codes, sockets and libraries) goes to the log only.
#pragma once

#include <string>

#include "web/http_client.h"

namespace vesk {

class VeskLog;

// How the web features make a request: the log for the client's own text of a failure (may be
// null) and the client's time limits (tests shorten them).
struct WebCall {
  VeskLog* log = nullptr;
  HttpTimeouts timeouts;
};

// What went wrong and what to try, for a failed `answer`: one or two sentences.
std::string WebFailureReason(const HttpAnswer& answer);

// Writes "<what> <url> failed: <client's text>" to `call.log` at the failure level.
void LogWebFailure(const WebCall& call, const char* what, const std::string& url,
                   const HttpAnswer& answer);

}  // namespace vesk
