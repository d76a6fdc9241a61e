// The HTTP client of the Windows build: the same calls and rules as the libcurl one
// (web/http_client.h) over WinHTTP, Windows' own HTTP stack, so that the certificates are checked
// against the system's trusted roots and the system's proxy settings apply.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "text/win32_wide.h"
#include "version.h"
#include "web/http_client.h"

namespace vesk {
namespace {

// Handed to WinHTTP as its limit of automatic redirects; an answer that would need one more
// redirect arrives as a 3xx status and becomes a failure below.
constexpr DWORD kMaxRedirects = 5;
// Uploads go out in pieces of this size, each followed by a progress report.
constexpr size_t kUploadPiece = 64 * 1024;

// Deleter that closes each WinHTTP handle on every early return. In Perform the request is
// declared after the connection and the connection after the session, so they close in reverse
// order: request, connection, session.
struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// What the status callback learns about a refused certificate.
struct SecureFailure {
  // Stays zero unless OnStatus saw a secure failure on this request; ErrorText reads it after the
  // failing call.
  DWORD flags = 0;
};

// Registered for secure-failure notifications only. `context` is the address of Perform's
// SecureFailure, set through WINHTTP_OPTION_CONTEXT_VALUE; a zero context, or an information block
// shorter than a DWORD, leaves the flags as they were.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                       DWORD length) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 && information != nullptr &&
      length >= sizeof(DWORD)) {
    reinterpret_cast<SecureFailure*>(context)->flags = *static_cast<DWORD*>(information);
  }
}

// Why the secure connection to `where` failed, as far as the status callback's `flags` say.
std::string CertificateProblem(DWORD flags, const std::string& where) {
  const std::string text = "SSL certificate problem with " + where + ": ";
  // The first flag that matches decides the text, in this order: flags holding both INVALID_CA and
  // CERT_DATE_INVALID give the trusted-authority text, not the date text.
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) != 0) {
    return text + "the certificate is not signed by a trusted authority (self-signed?)";
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0) {
    return text + "the certificate is for another host name";
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) != 0) {
    return text + "the certificate has expired or is not yet valid";
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) != 0) {
    return text + "the certificate has been revoked";
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED) != 0) {
    return text + "whether the certificate was revoked could not be checked";
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) != 0) {
    return text + "the certificate is not valid";
  }
  // Wine, and Windows for some faults, say no more than that the TLS handshake failed.
  return "SSL connect error with " + where +
         ": the server's certificate was not accepted, or the server offers no protocol this "
         "computer accepts";
}

// The text of WinHTTP's error `error` for a request to `host`:`port`, with the number for
// whoever reads the log.
std::string ErrorText(DWORD error, const std::string& host, int port, const SecureFailure& secure) {
  const std::string where = host + " port " + std::to_string(port);
  std::string text;
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      text = "Failed to connect to " + where + ": Couldn't connect to server";
      break;
    case ERROR_WINHTTP_TIMEOUT:
      text = "Timeout while talking to " + where;
      break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      text = "Could not resolve host: " + host;
      break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      text = "The connection to " + where + " was lost";
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      // A zero flag word falls through to the generic handshake text, except for
      // ERROR_WINHTTP_SECURE_INVALID_CA, which is given the INVALID_CA flag so that it still reads
      // as an untrusted authority.
      text = CertificateProblem(secure.flags != 0 || error != ERROR_WINHTTP_SECURE_INVALID_CA
                                    ? secure.flags
                                    : static_cast<DWORD>(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA),
                                where);
      break;
    case ERROR_WINHTTP_REDIRECT_FAILED:
      text = "A redirect from HTTPS to plain HTTP was refused";
      break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      text = "The answer of " + where + " is not HTTP";
      break;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      text = "The address is not an http or https address";
      break;
    default: {
      wchar_t* system = nullptr;
      // Any other error takes its text from winhttp.dll's message table, or from the system's;
      // FormatMessageW allocates the buffer, and LocalFree releases it below.
      const DWORD length =
          FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                             FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         GetModuleHandleW(L"winhttp.dll"), error, 0,
                         reinterpret_cast<wchar_t*>(&system), 0, nullptr);
      if (length > 0 && system != nullptr) {
        text = Utf8FromWide(std::wstring_view(system, length));
        // Trims the line end, spaces and final periods so the error number can follow directly:
        // "Some text.\r\n" becomes "Some text".
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
          text.pop_back();
        }
      }
      LocalFree(system);
      // No text was found, or FormatMessageW failed: a general sentence still names the host and
      // port.
      if (text.empty()) {
        text = "The request to " + where + " failed";
      }
    }
  }
  // Every branch ends with the number, so error 12345 reads "... (WinHTTP error 12345)" whatever
  // text precedes it.
  return text + " (WinHTTP error " + std::to_string(error) + ")";
}

// What kind of failure WinHTTP's error `error` is, for the words the person reads.
HttpFailure FailureOf(DWORD error) {
  // Groups the errors as ErrorText does, so one failure's kind and text agree; the redirect,
  // server-response and address errors that ErrorText words itself count as kOther here.
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return HttpFailure::kRefused;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return HttpFailure::kNoHost;
    case ERROR_WINHTTP_TIMEOUT:
      return HttpFailure::kTimedOut;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return HttpFailure::kBrokenOff;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return HttpFailure::kSecurity;
    default:
      return HttpFailure::kOther;
  }
}

// Builds the answer of every failure: only the error text, its kind and, for HTTP statuses, the
// status code are set; a status of 0 means no HTTP answer was read.
HttpAnswer Failed(std::string error, HttpFailure failure = HttpFailure::kOther, int status = 0) {
  HttpAnswer answer;
  answer.error = std::move(error);
  answer.failure = failure;
  answer.status = status;
  return answer;
}

// A request's method, the body it sends (empty for none) and that body's content type.
struct Outgoing {
  // These defaults make Outgoing{} a plain GET with no body and no Content-Type header.
  const wchar_t* method = L"GET";
  std::string body;
  std::string contentType;
};

// Parses the address, opens session, connection and request, sends the headers and then the body
// in pieces, checks the status and reads the answer up to maxAnswerBytes. Progress is asked before
// sending, after each piece and after each read; a false reply ends the call with the stopped
// answer. Each WinHTTP failure becomes an answer through `fail`, worded with the certificate flags
// the callback gathered.
HttpAnswer Perform(const std::string& url, const Outgoing& outgoing, size_t maxAnswerBytes,
                   const HttpProgress& progress, const HttpTimeouts& timeouts) {
  const std::wstring wideUrl = WideFromUtf8(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 with null pointers make WinHttpCrackUrl point into wideUrl instead of copying;
  // host and path are copied out below while wideUrl is still alive.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    return Failed("The address is not an http or https address: " + url);
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) {
    path = L"/";
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::string hostText = Utf8FromWide(host);
  const int port = parts.nPort;

  const std::wstring agent = WideFromUtf8(std::string("VeskBSL/") + kProgramVersion);
  Internet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    return Failed("The HTTP client could not be started.");
  }
  // The connect timeout serves both name resolution and connecting; the stall timeout serves both
  // sending and receiving, bounding each wait for data.
  const int connectMs = static_cast<int>(timeouts.connect.count());
  const int stallMs = static_cast<int>(std::chrono::milliseconds(timeouts.stall).count());
  WinHttpSetTimeouts(session.get(), connectMs, connectMs, stallMs, stallMs);
  // A check that started over HTTPS must not be redirected to plain HTTP, where anyone on the
  // way could change the answer.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = kMaxRedirects;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);

  SecureFailure secureFailure;
  // Captures secureFailure by reference, so the text reflects the flags the callback set during
  // the call that just failed.
  const auto fail = [&](DWORD error) {
    return Failed(ErrorText(error, hostText, port, secureFailure), FailureOf(error));
  };
  Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) {
    return fail(GetLastError());
  }
  // A null version asks for HTTP/1.1; WINHTTP_FLAG_SECURE makes the request use TLS for https
  // addresses.
  Internet request(WinHttpOpenRequest(connection.get(), outgoing.method, path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    return fail(GetLastError());
  }
  // Certificates are checked as Windows checks them: no WINHTTP_OPTION_SECURITY_FLAGS that
  // would ignore a fault. The callback only learns which fault it was.
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&secureFailure);
  // secureFailure is declared before `request`, so it outlives the request handle whose callback
  // writes to it.
  WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(request.get(), OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);

  // The headers go as one null-terminated block (length -1 below), each line ending in CRLF.
  std::wstring headers = L"Accept: text/html, */*\r\n";
  if (!outgoing.contentType.empty()) {
    headers += L"Content-Type: " + WideFromUtf8(outgoing.contentType) + L"\r\n";
  }
  const int64_t total = static_cast<int64_t>(outgoing.body.size());
  // With no progress callback the run never stops; otherwise a false reply stops it. `total` is
  // the body size, 0 for a GET.
  const auto report = [&](int64_t sent) { return !progress || progress(total, sent); };
  const auto stopped = [] {
    HttpAnswer answer = Failed(kHttpStoppedText, HttpFailure::kStopped);
    answer.aborted = true;
    return answer;
  };
  // The caller may stop before any data goes out.
  if (!report(0)) {
    return stopped();
  }
  // Only the headers and the announced total length go here; the body follows through
  // WinHttpWriteData.
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(-1L),
                          WINHTTP_NO_REQUEST_DATA, 0, static_cast<DWORD>(outgoing.body.size()),
                          0)) {
    return fail(GetLastError());
  }
  size_t sent = 0;
  while (sent < outgoing.body.size()) {
    // A 150000-byte body goes as 65536, 65536 and 18928 bytes, with a report after each; `sent`
    // advances by what WinHTTP says it wrote.
    const DWORD piece = static_cast<DWORD>(std::min(kUploadPiece, outgoing.body.size() - sent));
    DWORD written = 0;
    if (!WinHttpWriteData(request.get(), outgoing.body.data() + sent, piece, &written)) {
      return fail(GetLastError());
    }
    sent += written;
    if (!report(static_cast<int64_t>(sent))) {
      return stopped();
    }
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    return fail(GetLastError());
  }
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                           WINHTTP_NO_HEADER_INDEX)) {
    return fail(GetLastError());
  }
  // Statuses of 400 and above are failures that keep their code, so the caller can tell an HTTP
  // refusal from a lost connection.
  if (status >= 400) {
    return Failed("The requested URL returned error: " + std::to_string(status),
                  HttpFailure::kHttpStatus, static_cast<int>(status));
  }
  // WinHTTP follows the redirects it may; one it may not (HTTPS down to HTTP, one too many)
  // arrives here as the answer, which is not the file asked for.
  if (status >= 300) {
    return Failed("A redirect of " + hostText + " port " + std::to_string(port) +
                      " was not followed (HTTP status " + std::to_string(status) + ")",
                  HttpFailure::kOther, static_cast<int>(status));
  }

  HttpAnswer answer;
  for (;;) {
    DWORD available = 0;
    // Reads until WinHTTP reports nothing more available, which ends the answer.
    if (!WinHttpQueryDataAvailable(request.get(), &available)) {
      return fail(GetLastError());
    }
    if (available == 0) {
      break;
    }
    // The limit is checked before reading: with maxAnswerBytes 100000, 90000 bytes held and 16384
    // available, the call fails and the partial body is dropped; reaching the limit exactly is
    // allowed.
    if (answer.body.size() + available > maxAnswerBytes) {
      answer.tooLarge = true;
      answer.failure = HttpFailure::kTooLarge;
      answer.status = static_cast<int>(status);
      answer.error = "The answer is larger than " + std::to_string(maxAnswerBytes) + " bytes.";
      answer.body.clear();
      return answer;
    }
    const size_t start = answer.body.size();
    // The body grows by what is available, then shrinks to what was actually read.
    answer.body.resize(start + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), answer.body.data() + start, available, &read)) {
      return fail(GetLastError());
    }
    answer.body.resize(start + read);
    // Lets the caller stop between reads; the figures passed stay the upload's total and sent.
    if (!report(static_cast<int64_t>(sent))) {
      return stopped();
    }
  }
  answer.ok = true;
  answer.status = static_cast<int>(status);
  return answer;
}

// A form field's name or file name inside its double quotes: quotes and line ends escaped as a
// browser escapes them.
std::string QuotedFormValue(const std::string& value) {
  // The name a"b becomes a%22b, and a CRLF inside a file name becomes %0D%0A.
  std::string quoted;
  for (const char c : value) {
    if (c == '"') {
      quoted += "%22";
    } else if (c == '\r') {
      quoted += "%0D";
    } else if (c == '\n') {
      quoted += "%0A";
    } else {
      quoted += c;
    }
  }
  return quoted;
}

// A boundary that none of the parts contains.
std::string MakeBoundary(const std::vector<MultipartPart>& parts) {
  // The boundary is 24 dashes and 24 random hex digits; one that turns up in any part's data is
  // thrown away and drawn again.
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (;;) {
    std::string boundary = "------------------------";
    for (int i = 0; i < 24; ++i) {
      boundary += kDigits[random() % 16];
    }
    if (std::none_of(parts.begin(), parts.end(), [&](const MultipartPart& part) {
          return part.data.find(boundary) != std::string::npos;
        })) {
      return boundary;
    }
  }
}

}  // namespace

HttpAnswer HttpGet(const std::string& url, size_t maxAnswerBytes, const HttpProgress& progress,
                   const HttpTimeouts& timeouts) {
  return Perform(url, Outgoing{}, maxAnswerBytes, progress, timeouts);
}

HttpAnswer HttpPostMultipart(const std::string& url, const std::vector<MultipartPart>& parts,
                             size_t maxAnswerBytes, const HttpProgress& progress,
                             const HttpTimeouts& timeouts) {
  Outgoing outgoing;
  outgoing.method = L"POST";
  // The boundary is chosen before the body is built, since no part's data may contain it.
  const std::string boundary = MakeBoundary(parts);
  outgoing.contentType = "multipart/form-data; boundary=" + boundary;
  // Each part has its boundary line and a Content-Disposition with the escaped name; a file part
  // adds its escaped file name and its Content-Type. Then come a blank line, the data and CRLF. A
  // part named x with data 1 gives "--B\r\nContent-Disposition: form-data;
  // name=\"x\"\r\n\r\n1\r\n".
  for (const MultipartPart& part : parts) {
    outgoing.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                     QuotedFormValue(part.name) + "\"";
    if (!part.fileName.empty()) {
      outgoing.body += "; filename=\"" + QuotedFormValue(part.fileName) +
                       "\"\r\nContent-Type: " + part.contentType;
    }
    outgoing.body += "\r\n\r\n" + part.data + "\r\n";
  }
  // The closing boundary, with two trailing dashes, ends the body.
  outgoing.body += "--" + boundary + "--\r\n";
  return Perform(url, outgoing, maxAnswerBytes, progress, timeouts);
}

}  // namespace vesk
