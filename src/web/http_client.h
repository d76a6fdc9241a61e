// The program's only HTTP client: a blocking GET and a blocking multipart POST over libcurl.
//
// Every request follows redirects (to http or https only; never from https down to http),
// checks certificates, refuses answers larger than the caller's limit, and gives up on a
// connection that cannot be made within 15 s or that stalls for 60 s (HttpTimeouts; tests shorten
// them). A failure comes back as its kind (HttpFailure), for the words a person is shown, and as
// the client's own message text, for the log; an HTTP status of 400 or more is a failure too. The
// calls block, so front ends with a window run them off the window's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

// Why a request failed, as far as the client can tell.
enum class HttpFailure : uint8_t {
  kNone,         // it did not (or the client could not tell: word it as kOther)
  kRefused,      // the host turned the connection away: nothing listens at that port
  kUnreachable,  // no route to the host, or the network is down
  kNoHost,       // the host's name could not be resolved
  kTimedOut,     // no connection within the connect time-out, or the answer stalled
  kBrokenOff,    // the connection closed or failed before a whole answer came
  kSecurity,     // no secure connection: certificate not trusted, or TLS failed
  kHttpStatus,   // the server answered with a status of 400 or more (HttpAnswer::status)
  kTooLarge,     // the answer exceeded the caller's limit
  kStopped,      // the progress callback asked to stop
  kOther,
};

struct HttpAnswer {
  bool ok = false;
  std::string body;       // the answer (when ok)
  std::string error;      // the client's own message (when not ok): for the log, not for people
  bool tooLarge = false;  // the answer exceeded the limit (then not ok)
  bool aborted = false;   // the progress callback asked to stop (then not ok)
  HttpFailure failure = HttpFailure::kNone;  // when not ok
  int status = 0;                            // the HTTP status, when an answer came
};

struct HttpTimeouts {
  std::chrono::milliseconds connect{15000};  // to make the connection
  std::chrono::seconds stall{60};            // without a byte moving, once connected
};

// The error of a request that its progress callback stopped.
inline constexpr char kHttpStoppedText[] = "The request was stopped.";

// Called while a request runs with the bytes to upload (0 while unknown) and those sent so far.
// Returning false aborts the request.
using HttpProgress = std::function<bool(int64_t uploadTotal, int64_t uploadNow)>;

// One part of a multipart form: a text field, or a file when `fileName` is set.
struct MultipartPart {
  std::string name;
  std::string data;
  std::string fileName;     // file parts only: the name the server sees
  std::string contentType;  // file parts only
};

HttpAnswer HttpGet(const std::string& url, size_t maxAnswerBytes, const HttpProgress& progress = {},
                   const HttpTimeouts& timeouts = {});

// Posts `parts` as multipart/form-data, in their order.
HttpAnswer HttpPostMultipart(const std::string& url, const std::vector<MultipartPart>& parts,
                             size_t maxAnswerBytes, const HttpProgress& progress = {},
                             const HttpTimeouts& timeouts = {});

}  // namespace vesk
