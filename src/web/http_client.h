// The program's only HTTP client: a blocking GET and a blocking multipart POST over libcurl.
//
// Every request follows redirects (to http or https only; never from https down to http),
// checks certificates, refuses answers larger than the caller's limit, and gives up on a
// connection that cannot be made within 15 s or that stalls for 60 s. A failure comes back as
// libcurl's own message text; an HTTP status of 400 or more is a failure too. The calls block,
// so front ends with a window run them off the window's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

struct HttpAnswer {
  bool ok = false;
  std::string body;       // the answer (when ok)
  std::string error;      // libcurl's message (when not ok)
  bool tooLarge = false;  // the answer exceeded the limit (then not ok)
  bool aborted = false;   // the progress callback asked to stop (then not ok)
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

HttpAnswer HttpGet(const std::string& url, size_t maxAnswerBytes,
                   const HttpProgress& progress = {});

// Posts `parts` as multipart/form-data, in their order.
HttpAnswer HttpPostMultipart(const std::string& url, const std::vector<MultipartPart>& parts,
                             size_t maxAnswerBytes, const HttpProgress& progress = {});

}  // namespace vesk
