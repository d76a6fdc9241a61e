/*
 * Runs one blocking HTTP request on a fresh libcurl easy handle and turns the outcome into an
 * HttpAnswer. HttpGet and HttpPostMultipart each create the handle, set only the method and its
 * data, and pass it to Perform. Perform adds the shared options, runs the transfer and sorts the
 * result. Both libcurl callbacks write into one Transfer on Perform's stack, so the body, the size
 * cap and a stop request are all known together when curl_easy_perform returns. FailureOf maps a
 * libcurl error code to the HttpFailure kind that people are told about.
 */
#include "web/http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>

#include "version.h"

namespace vesk {
namespace {

constexpr long kMaxRedirects = 5;

// Deleters for std::unique_ptr, so each libcurl object is released on every early return.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State shared by WriteBody and ReportProgress for one transfer; Perform reads its flags
// afterwards to tell a size cap or a stop apart from a network error.
struct Transfer {
  std::string body;
  size_t limit = 0;
  bool tooLarge = false;
  bool aborted = false;
  const HttpProgress* progress = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // The cap counts the whole body. With a limit of 65536 and 65000 bytes already held, a 1000-byte
  // chunk gives 66000, which ends the transfer, so the kept body never exceeds the limit.
  if (transfer->body.size() + bytes > transfer->limit) {
    transfer->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

int ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                   curl_off_t uploadNow) {
  auto* transfer = static_cast<Transfer*>(user);
  // Only the upload figures reach the caller, and an empty std::function counts as "keep going"; a
  // nonzero return makes libcurl abort the transfer.
  if (transfer->progress != nullptr && *transfer->progress &&
      !(*transfer->progress)(static_cast<int64_t>(uploadTotal), static_cast<int64_t>(uploadNow))) {
    transfer->aborted = true;
    return 1;
  }
  return 0;
}

bool StartsWithHttps(const std::string& url) {
  static constexpr char kHttps[] = "https://";
  // sizeof counts the terminating NUL, so the prefix length compared is 8.
  if (url.size() < sizeof kHttps - 1) {
    return false;
  }
  for (size_t i = 0; i < sizeof kHttps - 1; ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kHttps[i]) {
      return false;
    }
  }
  return true;
}

HttpFailure FailureOf(CURL* curl, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT: {
      long osError = 0;
      // The socket's errno separates a port that turned the connection away from a host that could
      // not be reached at all.
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
      return osError == ECONNREFUSED ? HttpFailure::kRefused : HttpFailure::kUnreachable;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kNoHost;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpFailure::kBrokenOff;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpFailure::kSecurity;
    // Raised only because Perform sets CURLOPT_FAILONERROR, which turns a status of 400 or more
    // into this error.
    case CURLE_HTTP_RETURNED_ERROR:
      return HttpFailure::kHttpStatus;
    default:
      return HttpFailure::kOther;
  }
}

// Runs a prepared request; `curl` already carries the method and its data.
HttpAnswer Perform(CURL* curl, const std::string& url, size_t maxAnswerBytes,
                   const HttpProgress& progress, const HttpTimeouts& timeouts) {
  Transfer transfer;
  transfer.limit = maxAnswerBytes;
  transfer.progress = &progress;
  // libcurl writes its detailed message here; when the buffer stays empty, Perform falls back to
  // curl_easy_strerror.
  char errorText[CURL_ERROR_SIZE] = {};

  // libcurl keeps a pointer to this list, not a copy, so the list must live until
  // curl_easy_perform returns; holding it in this scope ensures that.
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Accept: text/html, */*"));
  const std::string agent = std::string("VeskBSL/") + kProgramVersion;

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  // Keeps libcurl from using signals for its time-outs, which matters when requests run off the
  // main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Restricts the first request to http and https; redirects are restricted separately below.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // A check that started over HTTPS must not be redirected to plain HTTP, where anyone on the
  // way could change the answer.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                   StartsWithHttps(url) ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  // Together with the next option, a rate under 1 byte per second for timeouts.stall seconds ends
  // the transfer as a time-out (kTimedOut).
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // libcurl calls the progress callback only while this option is cleared.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);

  HttpAnswer answer;
  answer.tooLarge = transfer.tooLarge;
  answer.aborted = transfer.aborted;
  long status = 0;
  // Read on failure as well, so an answer of 404 still reports its status; it stays 0 when no
  // answer came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  answer.status = static_cast<int>(status);
  if (code == CURLE_OK) {
    answer.ok = true;
    // The body is kept only on success; whatever arrived before a failure is dropped.
    answer.body = std::move(transfer.body);
  } else if (transfer.aborted) {
    answer.failure = HttpFailure::kStopped;
    answer.error = kHttpStoppedText;
  } else if (transfer.tooLarge) {
    answer.failure = HttpFailure::kTooLarge;
    answer.error = "The answer is larger than " + std::to_string(maxAnswerBytes) + " bytes.";
  } else {
    answer.failure = FailureOf(curl, code);
    answer.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    // Trailing newlines are cut so the logged line ends cleanly.
    while (!answer.error.empty() && answer.error.back() == '\n') {
      answer.error.pop_back();
    }
  }
  return answer;
}

HttpAnswer NoClient() {
  HttpAnswer answer;
  answer.failure = HttpFailure::kOther;
  answer.error = "The HTTP client could not be started.";
  return answer;
}

}  // namespace

HttpAnswer HttpGet(const std::string& url, size_t maxAnswerBytes, const HttpProgress& progress,
                   const HttpTimeouts& timeouts) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return NoClient();
  }
  // Sets the method to GET; every other option comes from Perform.
  curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
  return Perform(curl.get(), url, maxAnswerBytes, progress, timeouts);
}

HttpAnswer HttpPostMultipart(const std::string& url, const std::vector<MultipartPart>& parts,
                             size_t maxAnswerBytes, const HttpProgress& progress,
                             const HttpTimeouts& timeouts) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return NoClient();
  }
  // The form is owned in this scope, so it outlives the transfer that Perform runs with it.
  std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(curl.get()));
  if (!form) {
    return NoClient();
  }
  for (const MultipartPart& part : parts) {
    // Parts are added in the order of `parts`, which is the order in which they are sent.
    curl_mimepart* field = curl_mime_addpart(form.get());
    if (field == nullptr) {
      HttpAnswer answer;
      answer.failure = HttpFailure::kOther;
      answer.error = "Out of memory while building the form.";
      return answer;
    }
    curl_mime_name(field, part.name.c_str());
    curl_mime_data(field, part.data.data(), part.data.size());
    // A part becomes a file upload only when it has a file name; a text field gets neither a file
    // name nor a content type.
    if (!part.fileName.empty()) {
      curl_mime_filename(field, part.fileName.c_str());
      curl_mime_type(field, part.contentType.c_str());
    }
  }
  curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, form.get());
  return Perform(curl.get(), url, maxAnswerBytes, progress, timeouts);
}

}  // namespace vesk
