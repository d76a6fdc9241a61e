// Failed requests to the maker's web service: what kind of failure the client reports, what a
// person is told (words, never the client's own text) and what the log keeps (the client's text).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "log/vesk_log.h"
#include "support/local_web_server.h"
#include "support/temp_dir.h"
#include "web/feedback_form.h"
#include "web/version_check.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";
constexpr char kTitle[] = "OMB-3 Rain Gauge Firmware Updater";

// Holds every request until released: a service that accepted the connection and then said
// nothing. The handlers share it, so it outlives the last one.
class Silence {
 public:
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    over_ = true;
    wake_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, 30s, [this] { return over_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
};

// Releases the held requests before the server that holds them stops.
struct ReleaseOnExit {
  ReleaseOnExit() = default;
  explicit ReleaseOnExit(std::shared_ptr<Silence> held) : silence(std::move(held)) {}
  ReleaseOnExit(ReleaseOnExit&& other) noexcept = default;  // leaves `other` empty
  ReleaseOnExit& operator=(ReleaseOnExit&&) = delete;
  std::shared_ptr<Silence> silence;
  ~ReleaseOnExit() {
    if (silence) {
      silence->Release();
    }
  }
};

// A service failing in one way, on every path, for GET and POST.
struct FailingService {
  std::string host;
  std::unique_ptr<LocalWebServer> server;
  ReleaseOnExit release;  // destroyed before the server

  static FailingService Refusing() { return {UnreachableHost(), nullptr, {}}; }

  static FailingService Answering(int status) {
    auto server = std::make_unique<LocalWebServer>();
    const auto handler = [status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content("Script Completed", "text/html");
    };
    server->server().Get(".*", handler);
    server->server().Post(".*", handler);
    server->Start();
    const std::string host = server->Host();
    return {host, std::move(server), {}};
  }

  static FailingService Silent() {
    auto silence = std::make_shared<Silence>();
    auto server = std::make_unique<LocalWebServer>();
    const auto handler = [silence](const httplib::Request&, httplib::Response&) {
      silence->Wait();
    };
    server->server().Get(".*", handler);
    server->server().Post(".*", handler);
    server->Start();
    const std::string host = server->Host();
    return {host, std::move(server), ReleaseOnExit(silence)};
  }

  static FailingService Untrusted() {
    const std::string folder = std::string(VESKBSL_SOURCE_DIR) + "/tests/fixtures/tls/";
    auto server =
        std::make_unique<LocalWebServer>(folder + "self_signed.pem", folder + "self_signed.key");
    server->ServeText("/", "home");
    server->ServeText(kPath, "999 http://www.norquil.example/evil.exe");
    server->Start();
    const std::string host = server->Host();
    return {host, std::move(server), {}};
  }
};

struct FailureCase {
  const char* label;
  std::function<FailingService()> make;
  HttpFailure failure;
  int status;
  // libcurl averages the speed over five seconds, so the bytes a POST sent keep a silent
  // service above the stall limit for that long: its time-out is the GET's, and is not waited for.
  bool post;
};

const FailureCase kFailures[] = {
    {"nothing listens", FailingService::Refusing, HttpFailure::kRefused, 0, true},
    {"the service says nothing", FailingService::Silent, HttpFailure::kTimedOut, 0, false},
    {"server error", [] { return FailingService::Answering(500); }, HttpFailure::kHttpStatus, 500,
     true},
    {"untrusted certificate", FailingService::Untrusted, HttpFailure::kSecurity, 0, true},
};

// Short enough that the silent service costs a second, not a minute.
const HttpTimeouts kShort{500ms, 1s};

// The reason the user is told for a failure of this kind.
std::string ReasonFor(HttpFailure failure, int status) {
  HttpAnswer answer;
  answer.failure = failure;
  answer.status = status;
  return WebFailureReason(answer);
}

// The client's own text as the log line carries it after "failed: ".
std::string LoggedClientText(const std::string& log, const std::string& what) {
  const size_t line = log.find(what);
  if (line == std::string::npos) {
    return "";
  }
  const size_t from = log.find("failed: ", line);
  const size_t end = log.find("\r\n", line);
  return from == std::string::npos || from > end ? "" : log.substr(from + 8, end - from - 8);
}

TEST(HttpFailures, EachWayOfFailingHasItsKind) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.label);
    const FailingService service = c.make();
    const HttpAnswer get = HttpGet(service.host + kPath, 1024, {}, kShort);
    EXPECT_FALSE(get.ok);
    EXPECT_EQ(get.failure, c.failure) << get.error;
    EXPECT_EQ(get.status, c.status);
    EXPECT_FALSE(get.error.empty());

    if (c.post) {
      const HttpAnswer post = HttpPostMultipart(service.host + kFeedbackScriptPath,
                                                {{"Name", "Ada", "", ""}}, 1024, {}, kShort);
      EXPECT_EQ(post.failure, c.failure) << post.error;
    }
  }
}

// Each web feature, failing in each way: the person reads what went wrong and what to try; the
// client's text (sockets, codes, library words) is in the log, and only there.
TEST(WebFailures, PeopleReadWordsAndTheLogKeepsTheClientsText) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.label);
    const FailingService service = c.make();
    TempDir dir;
    VeskLog log(dir.File("error.txt").c_str(), kLogDetail, false);
    const WebCall call{&log, kShort};
    const std::string reason = ReasonFor(c.failure, c.status);

    const VersionCheck check = FetchVersionFile(service.host, kPath, 326, call);
    ASSERT_EQ(check.code, kWebUnreachable);
    const std::string versionText = VersionCheckMessage(check, 326, false, kTitle)->text;
    EXPECT_EQ(versionText,
              "Error connecting to Norquil's version check service.\n"
              "This feature requires your computer to be connected \nto the internet.\n\n\n"
              "Please make a connection to the internet and try again.\n\nError: " +
                  reason);

    const FeedbackServiceCheck opened = CheckFeedbackService(service.host, call);
    ASSERT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, reason);

    std::string sendText;
    if (c.post) {
      const FeedbackPost sent = PostFeedback(service.host, {{"Name", "Ada", "", ""}}, {}, call);
      EXPECT_EQ(sent.code, kWebSendFailed);
      sendText = FeedbackFailedMessage("Bug Report", sent.error).text;
      EXPECT_NE(sendText.find("\n\nError: " + reason), std::string::npos) << sendText;
    }

    const std::string written = ReadFile(log.path());
    for (const char* what :
         {"Version check: GET ", "Feedback service check: GET ", "Feedback: POST "}) {
      if (!c.post && std::string(what) == "Feedback: POST ") {
        continue;
      }
      SCOPED_TRACE(what);
      EXPECT_NE(written.find(what + service.host), std::string::npos) << written;
      const std::string clientText = LoggedClientText(written, what);
      ASSERT_FALSE(clientText.empty()) << written;
      for (const std::string& told : {versionText, opened.error, sendText}) {
        EXPECT_EQ(told.find(clientText), std::string::npos) << told;
      }
    }
  }
}

}  // namespace
}  // namespace vesk::test
